# Device maintenance: members of MainWindow compiled into kolix_controller, plus the pure
# calibration text file and calibration flow.
set(_maint ${CMAKE_SOURCE_DIR}/maintenance)
set(KOLIX_MAINTENANCE_SOURCES
    ${_maint}/calibration_text_file.cpp ${_maint}/calibration_text_file.h
    ${_maint}/calibration_flow.cpp ${_maint}/calibration_flow.h
    ${_maint}/maintenance_timing.h
    ${_maint}/user_notice.cpp ${_maint}/user_notice.h
    ${_maint}/settings_maintenance.cpp
    ${_maint}/calibration_file.cpp
    ${_maint}/calibration_transfer.cpp
    ${_maint}/device_status.cpp
    ${_maint}/firmware_image.cpp ${_maint}/firmware_image.h
    ${_maint}/firmware_update.cpp
)
# The message boxes of the maintenance operations need the widget module.
set(KOLIX_MAINTENANCE_LIBS Qt6::Widgets)
