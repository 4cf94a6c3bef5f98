<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="tr_TR">
<context>
    <name>MainWindow</name>
    <message>
        <source>Save time: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notes: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sample</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please first plug a measurement device
 to your computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting to device...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to access because file is open.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The recording was stopped because its file could not be written:
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tare operation in progress...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel Tare operation in progress...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The configuration could not be saved: no file name was given.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The configuration could not be saved to %1.
Please check the folder and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected file is not an KOLIX-9RX configuration export (schema stamp missing). Import cancelled; nothing was changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The configuration file was created by a newer software version (schema %1). Import cancelled; nothing was changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The configuration file is incomplete (missing keys - possibly a truncated copy). Import cancelled; nothing was changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saved configuration does not match the device read-back.
Please save again and check your settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save could not be verified: configuration read-back failed.
Please reconnect and check your settings before saving again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device configuration could not be read.
Displayed settings may be incomplete - please reconnect (download from device) before saving.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device does not respond.

Please restart your device and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device is not ready (connection unstable).
Please wait for a stable connection and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last configuration read from the device failed.
Please reconnect (download from device) before saving to permanent memory.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saving configuration to permanent memory. Please wait...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection lost while saving to permanent memory.
Please reconnect and save again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save to permanent memory could not be verified.
Please try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verifying configuration (read-back)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Success</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calibration data saved to:
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not create file!
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A calibration operation is already in progress.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device is not connected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calibration upload requires firmware 4.02 or newer.
This device reports version %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calibration file could not be opened:
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid calibration file (line %1):
%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid calibration file: duplicate index %1 (line %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid calibration file: %1 of %2 values are missing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backing up current device calibration...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saving calibration to permanent memory. Please wait...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not write the automatic backup file.
Upload cancelled.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uploading calibration to device. Please wait...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calibration uploaded and verified by read-back (temporary - RAM only).
Verify your measurements, then use SAVE TO DEVICE FLASH
to make it permanent.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read-back verification FAILED: device data does not match the file.
The device may have rejected the block (checksum) or is in an
unexpected state. Do NOT save to flash; reconnect and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatic backup failed: device did not respond to the
calibration read command. Upload cancelled.
(Check that firmware is 4.02 or newer.)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read-back verification timed out: device did not respond.
Do NOT save to flash; check the device state and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Timeout</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calibration data download timed out.
Please try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection lost while sending.
Please reconnect and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sending could not be verified.
Please try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calibration saved to device permanent memory.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verifying calibration (read-back)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware update program not installed.
Please run installer again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware update is in progress. Please wait.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ADC offset calibration is in progress. Please wait...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ADC gain calibration is in progress. Please wait...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current source calibration is in progress. Please wait...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdatesVM</name>
    <message>
        <source>Recording is in progress. Stop the recording before updating the firmware.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected file does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected file is not a .bin firmware image.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File is too small for an application image (%1 KB). It may be a bootloader or partial file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File is larger than the 48 KB application area (%1 KB). This is not a valid KOLIX application image.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kolix::viewmodels</name>
    <message>
        <source>Recording is in progress. Stop the recording before updating the firmware.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected file does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected file is not a .bin firmware image.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File is too small for an application image (%1 KB). It may be a bootloader or partial file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File is larger than the 48 KB application area (%1 KB). This is not a valid KOLIX application image.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
