# The plug-in host is a shared library so that the program and every plug-in share one copy
# of DeviceStreamData's meta-object and of the interface.
add_library(kolix_plugin_host SHARED
    devicestreamdata.h
    zebplugininterface.h
    pluginmanager.cpp pluginmanager.h
)
target_include_directories(kolix_plugin_host PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kolix_plugin_host PUBLIC Qt6::Core Qt6::Qml)
kolix_target_defaults(kolix_plugin_host)
