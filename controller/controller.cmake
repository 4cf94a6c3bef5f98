# kolix_controller: MainWindow, the one controller, split by topic, with its pure helpers
# (command frames, configuration block, range tables).
add_library(kolix_controller STATIC
    device_commands.cpp
    device_commands.h
    configuration_block.cpp
    configuration_block.h
    input_ranges.cpp
    input_ranges.h
    controller_timing.h
)
target_link_libraries(kolix_controller PUBLIC kolix_platform Qt6::Core)
kolix_target_defaults(kolix_controller)
