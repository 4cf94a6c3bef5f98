# kolix_controller: MainWindow, the one controller, split by topic, with its pure helpers
# (range tables).
# Device maintenance sources live in their own folder but are members of MainWindow.
include(${CMAKE_SOURCE_DIR}/maintenance/maintenance.cmake)
add_library(kolix_controller STATIC
    controller_timing.h
    configuration_session.cpp configuration_session.h
    owed_configuration.cpp owed_configuration.h
    input_ranges.cpp input_ranges.h
    channel_settings.h
    mainwindow.cpp mainwindow.h
    program_locale.cpp program_locale.h
    settings_adc.cpp
    settings_save_load.cpp
    settings_file_operations.cpp
    mainwindow_measurement.cpp
    ${KOLIX_MAINTENANCE_SOURCES}
)
target_link_libraries(kolix_controller PUBLIC
    kolix_platform kolix_protocol kolix_link kolix_settings kolix_plugin_host kolix_measurement
    Qt6::Core Qt6::Gui Qt6::Qml Qt6::SerialPort)
target_link_libraries(kolix_controller PRIVATE ${KOLIX_MAINTENANCE_LIBS})
kolix_target_defaults(kolix_controller)
