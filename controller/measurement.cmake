# Pure pieces of the measurement data path and the CSV recording, apart from the controller.
add_library(kolix_measurement STATIC
    record_filter.h
    timebase.cpp timebase.h
    channel_statistics.cpp channel_statistics.h statisticsdata.h
    measurement_path.cpp measurement_path.h
    fixed_number.cpp fixed_number.h
    csv_format.cpp csv_format.h
    csv_recording_file.cpp csv_recording_file.h
)
target_link_libraries(kolix_measurement PUBLIC kolix_platform kolix_protocol Qt6::Core)
kolix_target_defaults(kolix_measurement)
