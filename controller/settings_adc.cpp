// Device settings commands, sampling rate, tare and the range lists.
#include "controller/channel_settings.h"
#include "controller/controller_timing.h"
#include "controller/input_ranges.h"
#include "controller/mainwindow.h"
#include "link/serial_port.h"
#include "protocol/device_command.h"
#include "protocol/range_codes.h"
#include "settings/settingsmanager.h"

#include <QDebug>
#include <QTimer>

using namespace kolix::controller;
using namespace kolix::protocol;

// Builds the frame in the member buffer m_commandBuffer, then emits a QByteArray made from its
// first kCommandSize bytes. Qt copies those bytes into the emitted array, so the next call can
// overwrite the buffer without changing a frame already emitted.
void MainWindow::emitCommand(Opcode op, quint8 mask, quint8 argument)
{
    DeviceCommand::write(m_commandBuffer, op, mask, argument);
    emit serial_write_buffer(QByteArray(m_commandBuffer.constData(), kCommandSize));
}

// Unlike emitCommand, this leaves m_commandBuffer untouched: DeviceCommand::make returns a frame
// of its own for each call.
void MainWindow::emitFreshCommand(Opcode op, quint8 mask, quint8 argument)
{
    emit serial_write_buffer(DeviceCommand::make(op, mask, argument));
}

// A page's setting is marked: should the port go before it left, it is owed to the device.
void MainWindow::emitSetting(Opcode op, quint8 mask, quint8 argument)
{
    // The marker lives until the closing brace, so only the frame emitted on the next line is
    // written while it holds. It must be created before emitCommand, or the frame would go out
    // unmarked.
    const WriteMarks marked(m_serialPort, owed_cause::kChange);
    emitCommand(op, mask, argument);
}

// ---- device-wide settings ----------------------------------------------------------------

void MainWindow::onSensorVoltageChanged()
{
    emitSetting(Opcode::SensorVoltage, 0, static_cast<quint8>(m_settingsManager->sensor_V()));
}

void MainWindow::onEnable10VChanged()
{
    emitSetting(Opcode::Enable10V, 0, m_settingsManager->enable_10V() ? 1 : 0);
}

void MainWindow::onFrequencyChanged()
{
    emitSetting(Opcode::Rate, 0, static_cast<quint8>(m_settingsManager->freq_sel()));
}

// Sends the same rate frame as onFrequencyChanged, but as a fresh frame under its own marker, and
// logs the index it sent.
void MainWindow::sendRateCommandToDevice()
{
    const auto rateIndex = static_cast<quint8>(m_settingsManager->freq_sel());
    const WriteMarks marked(m_serialPort, owed_cause::kChange);
    emitFreshCommand(Opcode::Rate, 0, rateIndex);
    qInfo() << "sendRateCommandToDevice: freq_sel=" << rateIndex;
}

// ---- fixed mode frames -------------------------------------------------------------------

void MainWindow::setDeviceModeToSettingsMode()
{
    emitFreshCommand(Opcode::Mode, 0, 0);
}

void MainWindow::sendCommandToDevice_StopCommunication()
{
    emitFreshCommand(Opcode::Stream, 0, 0);
}

void MainWindow::sendCommandToDevice_StartCommunication()
{
    emitFreshCommand(Opcode::Stream, 0, 1);
}

void MainWindow::sendCommandToDevice_RequestConfigurationFromDevice()
{
    emitFreshCommand(Opcode::Configuration, 0, configuration_argument::kRequest);
}

void MainWindow::sendCommandToDevice_WakeUp()
{
    emitFreshCommand(Opcode::WakeUp, 0, 0);
}

// ---- streaming ---------------------------------------------------------------------------

void MainWindow::useIdleRate()
{
    // setFrequency emits frequencyChanged only when the value changes, but serial_frekans below is
    // emitted every time, so the serial side always hears the idle rate.
    setFrequency(rateForIndex(kIdleRateIndex));
    emit serial_frekans(frequency);
}

void MainWindow::sendMeasureModeAndStart()
{
    // A Mode argument of 1 is measure mode and 0 is settings mode, as setDeviceModeToSettingsMode
    // and switchStreamingRate show. Measure mode goes first, then streaming starts.
    emitCommand(Opcode::Mode, 0, 1);
    sendCommandToDevice_StartCommunication();
}

// Frames from here on are written at once; the device is left stopped in measure mode.
void MainWindow::stopStreamingAtOnce()
{
    // The queue is switched off before the frames below, so the mode and stop frames are written
    // at once rather than queued.
    emit serial_add_queue(false);
    emitCommand(Opcode::Mode, 0, 1);
    sendCommandToDevice_StopCommunication();
}

// The device changes its rate only in settings mode, and streams again in measure mode.
void MainWindow::switchStreamingRate(quint8 rateIndex)
{
    // The order matters: stop, settings mode, pause, rate, measure mode, pause, start. The rate
    // frame is sent only while the device is in settings mode. blockingPause holds this thread for
    // each pause, so nothing else is sent in between.
    sendCommandToDevice_StopCommunication();
    setDeviceModeToSettingsMode();
    blockingPause(timing::kRateSwitchPauseMs);
    emitCommand(Opcode::Rate, 0, rateIndex);
    emitCommand(Opcode::Mode, 0, 1);
    blockingPause(timing::kRateSwitchPauseMs);
    sendCommandToDevice_StartCommunication();
}

// ---- per-channel settings ----------------------------------------------------------------

void MainWindow::sendInputType(int channel, int type)
{
    // This marker covers the input-type frame and, nested, the sub-type and range frames that
    // emitSetting and sendShownRangeIfKept may send before the function returns.
    const WriteMarks marked(m_serialPort, owed_cause::kChange);
    emitFreshCommand(Opcode::InputType, channelMask(channel), static_cast<quint8>(type));
    const int subType = channelSetting(m_settingsManager, "rtd_type_%1", channel).toInt();
    const int shownSubType = shownSensorSubType(type, subType);
    // A negative shown sub-type sends nothing. An equal one needs no frame, because the device
    // already keeps the stored value.
    if (shownSubType != subType && shownSubType >= 0) {
        emitSetting(Opcode::SubType, channelMask(channel), static_cast<quint8>(shownSubType));
    }
    // The range check gets the stored sub-type, not the shown one, so shownRangeCode works from
    // what the settings hold.
    sendShownRangeIfKept(channel, type, subType);
}

// A range kept from the type or sub-type the channel had lies beyond the list it has now: the
// device gets the entry the page shows instead, and the setting keeps the code.
void MainWindow::sendShownRangeIfKept(int channel, int type, int subType)
{
    const int range = channelSetting(m_settingsManager, "ain_range_%1", channel).toInt();
    // Example: when shownRangeCode gives back the stored code, nothing is sent. Only a different
    // code goes out, and the setting itself still keeps the stored code.
    const int shown = shownRangeCode(type, subType, range);
    if (shown != range) {
        emitSetting(Opcode::Range, channelMask(channel), static_cast<quint8>(shown));
    }
}

// The four slots differ only in the fixed channel number, 1 to 4, that they hand to sendInputType.
void MainWindow::sendCommandToDevice_SetAnalogInput1InputType(int type)
{
    sendInputType(1, type);
}

void MainWindow::sendCommandToDevice_SetAnalogInput2InputType(int type)
{
    sendInputType(2, type);
}

void MainWindow::sendCommandToDevice_SetAnalogInput3InputType(int type)
{
    sendInputType(3, type);
}

void MainWindow::sendCommandToDevice_SetAnalogInput4InputType(int type)
{
    sendInputType(4, type);
}

// A frame for a channel that does not exist would either carry the previous command's mask
// or, for a float, come out short and shift every later frame: nothing is sent.
void MainWindow::sendListSetting(Opcode op, int channelIndex, int currentIndex, const char* sender)
{
    // A negative index sends nothing and logs nothing, unlike an unknown channel below.
    if (currentIndex < 0) {
        return;
    }
    const quint8 mask = channelMask(channelIndex);
    // channelMask gives 0 for a channel that does not exist, and that mask is the signal to
    // refuse.
    if (mask == 0) {
        qWarning() << "GUI:" << sender << "- invalid channel" << channelIndex
                   << "- command not sent";
        return;
    }
    emitSetting(op, mask, static_cast<quint8>(currentIndex));
}

void MainWindow::sendTextSetting(Opcode op, const QString& text, int channelIndex,
                                 const char* sender)
{
    // There is no negative-index test here: the text is always parsed with parseDeviceNumber and
    // sent as a float frame built by makeFloat.
    const quint8 mask = channelMask(channelIndex);
    if (mask == 0) {
        qWarning() << "GUI:" << sender << "- invalid channel" << channelIndex
                   << "- command not sent";
        return;
    }
    const WriteMarks marked(m_serialPort, owed_cause::kChange);
    emit serial_write_buffer(DeviceCommand::makeFloat(op, mask, parseDeviceNumber(text)));
}

void MainWindow::onRangeComboBoxCurrentIndexChanged(int currentIndex, int channelIndex)
{
    sendListSetting(Opcode::Range, channelIndex, currentIndex,
                    "onRangeComboBoxCurrentIndexChanged");
}

// Unlike its neighbours, this slot takes the channel first and the index second. It passes them on
// in sendListSetting's own order.
void MainWindow::onBridgeTypeComboBoxCurrentIndexChanged(int channelIndex, int currentIndex)
{
    sendListSetting(Opcode::BridgeType, channelIndex, currentIndex,
                    "onBridgeTypeComboBoxCurrentIndexChanged");
}

void MainWindow::onStrainTypeComboBoxCurrentIndexChanged(int currentIndex, int channelIndex)
{
    sendListSetting(Opcode::StrainType, channelIndex, currentIndex,
                    "onStrainTypeComboBoxCurrentIndexChanged");
}

void MainWindow::onTypeComboboxCurrentIndexChanged(int currentIndex, int channelIndex)
{
    // A thermocouple's sub-type kept on an RTD channel goes out as the entry shown. (A channel
    // that does not exist has no type, and sendListSetting refuses it.)
    const int type = channelSetting(m_settingsManager, "ain_type_%1", channelIndex).toInt();
    // The sub-type sent is the shown one. A negative result from shownSensorSubType is dropped by
    // sendListSetting's index test.
    sendListSetting(Opcode::SubType, channelIndex, shownSensorSubType(type, currentIndex),
                    "onTypeComboboxCurrentIndexChanged");
    if (currentIndex >= 0) {
        // The range check uses the index just chosen as the sub-type, so a range kept from the
        // previous sub-type goes out as the entry the page shows.
        sendShownRangeIfKept(channelIndex, type, currentIndex);
    }
}

void MainWindow::onFilterComboBoxCurrentIndexChanged(int filterIndex, uint8_t channelIndex)
{
    emitSetting(Opcode::DigitalFilter, channelIndex, static_cast<quint8>(filterIndex));
}

void MainWindow::onGaugeLineEditTextChanged(const QString& arg1, int channelIndex)
{
    sendTextSetting(Opcode::GaugeFactor, arg1, channelIndex, "onGaugeLineEditTextChanged");
}

void MainWindow::onTraverseLineEditTextChanged(const QString& arg1, int channelIndex)
{
    sendTextSetting(Opcode::TransverseRatio, arg1, channelIndex, "onTraverseLineEditTextChanged");
}

void MainWindow::onResistorLineEditTextChanged(const QString& arg1, int channelIndex)
{
    sendTextSetting(Opcode::ShuntResistor, arg1, channelIndex, "onResistorLineEditTextChanged");
}

// ---- tare --------------------------------------------------------------------------------

void MainWindow::onTarePushButtonClicked(uchar channel, bool checked)
{
    // A configuration block still queued (an import) must reach the device before the tare.
    if (m_serialPort) {
        // The drain runs while the queue is still on. The queue is switched off only after it, so
        // queued blocks are sent before the stop frame and the tare frame.
        m_serialPort->drainQueue();
    }
    emit serial_add_queue(false);
    sendCommandToDevice_StopCommunication();
    // The tare frame carries the channel byte as its mask, with argument 1 to tare and 0 to
    // cancel.
    emitCommand(Opcode::Tare, channel, checked ? 1 : 0);
    if (!checked) {
        // channelFromMask gives 0 when the mask names no single channel, and then no stored tare
        // value is cleared. Otherwise channel n clears m_tareValues[n - 1].
        if (const int ch = channelFromMask(channel); ch != 0) {
            m_tareValues[static_cast<size_t>(ch - 1)] = 0.0f;
        }
    }
    // The stop has already been sent above, so this continues straight at the pause after the
    // stop.
    requestConfigurationAfterStop();
    // The session is armed with the Tare purpose; the decision taken when the block arrives tells
    // acceptConfigurationBlock how to use it.
    armConfigurationSession(SessionPurpose::Tare);
    // The connection timer stays stopped during the transfer. acceptConfigurationBlock or
    // endAbortedSession starts it again.
    m_isConnectedTimer->stop();
    emit toggleWidgetInteraction(false, checked ? tr("Tare operation in progress...")
                                                : tr("Cancel Tare operation in progress..."));
}

// ---- sampling frequency ------------------------------------------------------------------

void MainWindow::setFrequency(quint16 value)
{
    // Returning early keeps frequencyChanged from firing when the value stays the same.
    if (value == frequency) {
        return;
    }
    frequency = value;
    emit frequencyChanged();
    qInfo() << "Frequency changed to --> " << frequency;
}

void MainWindow::applyFrequencyFromSettings()
{
    const int rateIndex = m_settingsManager->freq_sel();
    quint16 rate = rateForIndex(rateIndex);
    // rateForIndex gives 0 for an index it does not know, and that is the case handled here.
    if (rate == 0) {
        qWarning() << "applyFrequencyFromSettings: Invalid freq_sel:" << rateIndex
                   << "- defaulting to 20Hz";
        // The fallback is the same idle index that useIdleRate uses.
        rate = rateForIndex(kIdleRateIndex);
    }
    setFrequency(rate);
    // This is emitted even when setFrequency changed nothing.
    emit serial_frekans(frequency);
    qInfo() << "applyFrequencyFromSettings: freq_sel=" << rateIndex << " -> frequency=" << frequency
            << "Hz";
}

// ---- ranges ------------------------------------------------------------------------------

QStringList MainWindow::set_range(uchar, uchar)
{
    return {};
}

QStringList MainWindow::set_range_newGUI(uchar channel, uchar data_type)
{
    // Only channels 1 to 4 have settings, so any other channel gets an empty list.
    if (channel < 1 || channel > 4) {
        return {};
    }
    // Both lambdas capture the channel, so each call reads that channel's setting from its key
    // pattern.
    const auto number = [&](const char* pattern) {
        return parseDeviceNumber(channelSetting(m_settingsManager, pattern, channel).toString());
    };
    const auto integer = [&](const char* pattern) {
        return channelSetting(m_settingsManager, pattern, channel).toInt();
    };
    ChannelRangeInputs c;
    c.xmin = number("xmin_range_%1");
    c.ymin = number("ymin_range_%1");
    c.xmax = number("xmax_range_%1");
    c.ymax = number("ymax_range_%1");
    c.unit = channelSetting(m_settingsManager, "an_in%1_unit", channel).toString();
    c.shuntOhm = number("resistor_%1");
    c.bridgeType = integer("bridge_type_%1");
    c.rtdType = integer("rtd_type_%1");
    c.strainType = integer("strain_type_%1");
    c.gaugeFactor = number("gauge_%1");
    c.transverseRatio = number("traverse_%1");
    // rangeLabels builds the list from the data type and the inputs gathered above.
    return rangeLabels(data_type, c);
}

int MainWindow::autoRangeIndexFor(uchar channel, uchar data_type, float vref)
{
    // For a channel outside 1 to 4, an empty text goes to parseDeviceNumber instead of a stored
    // shunt value.
    const QString shunt = (channel >= 1 && channel <= 4)
                              ? channelSetting(m_settingsManager, "resistor_%1", channel).toString()
                              : QString();
    return autoRangeIndex(data_type, vref, parseDeviceNumber(shunt));
}

QStringList MainWindow::populateComboBoxModelForDCVoltage(float xmin, float ymin, float xmax,
                                                          float ymax, const QString& unit) const
{
    // The namespace qualification is needed: inside a member function, the unqualified name would
    // find this member first and call itself.
    return kolix::controller::populateComboBoxModelForDCVoltage(xmin, ymin, xmax, ymax, unit);
}

QStringList MainWindow::populateComboBoxModelForCurrent(float xmin, float ymin, float xmax,
                                                        float ymax, float shuntOhm,
                                                        const QString& unit) const
{
    return kolix::controller::populateComboBoxModelForCurrent(xmin, ymin, xmax, ymax, shuntOhm,
                                                              unit);
}

QStringList MainWindow::populateComboBoxModelForBridgeRatiometric(float xmin, float ymin,
                                                                  float xmax, float ymax,
                                                                  const QString& unit) const
{
    return kolix::controller::populateComboBoxModelForBridgeRatiometric(xmin, ymin, xmax, ymax,
                                                                        unit);
}

QStringList MainWindow::populateComboBoxModelForBridgeStrain(float k, QChar sign,
                                                             const QString& unit) const
{
    return kolix::controller::populateComboBoxModelForBridgeStrain(k, sign, unit);
}
