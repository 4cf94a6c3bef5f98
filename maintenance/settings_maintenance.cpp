// The device's calibration menu and the ADC calibration steps. The device calibrates itself;
// the program only triggers a step and keeps the interface blocked for the step's fixed time.
#include "controller/mainwindow.h"
#include "link/serial_port.h"
#include "maintenance/maintenance_timing.h"
#include "platform/timescale.h"
#include "protocol/device_command.h"

#include <QTimer>

using kolix::platform::scaledMs;
namespace timing = kolix::maintenance::timing;
using kolix::protocol::Opcode;

namespace {

// Step codes, passed as the step argument of the CalibrationStep command.
constexpr quint8 kStepAdcOffset = 0x00;
constexpr quint8 kStepAdcGain = 0x01;
constexpr quint8 kStepCurrentSource = 0x02;
// Index of the command-buffer byte that is overwritten with the range after DeviceCommand::write
// has filled the buffer.
constexpr int kRangeByte = 4;

// Input index 0..3 -> mask 01, 02, 04, 08; any other index -> 00.
quint8 maskForInputIndex(int index)
{
    // Index 2 becomes channelMask(3), which the mapping above gives as 04.
    return index >= 0 && index <= 3 ? kolix::protocol::channelMask(index + 1) : 0;
}

} // namespace

// Entering the menu stops the connection watchdog. on_back_pushButton_clicked restarts it.
void MainWindow::on_calibration_pushButton_clicked()
{
    armCalibrationMenu();
    m_serialPort->setCalibrationMode(true);
    m_isConnectedTimer->stop();
}

// Argument 0 leaves the calibration menu. Measurement then restarts, and the watchdog runs again
// with a scaled kWatchdogAfterCalibrationMs.
void MainWindow::on_back_pushButton_clicked()
{
    emitCommand(Opcode::CalibrationMenu, 0, 0);
    m_serialPort->setCalibrationMode(false);
    sendMeasureModeAndStart();
    m_isConnectedTimer->start(scaledMs(timing::kWatchdogAfterCalibrationMs));
}

void MainWindow::armCalibrationMenu()
{
    emitCommand(Opcode::CalibrationMenu, 0, 1);
}

void MainWindow::onADCOffsetCalibrationRequest(int aChannelIndex, int aVoltageRangeIndex)
{
    // Only the low byte of the range index is sent, so 260 becomes 4.
    sendCalibrationStep(aChannelIndex, static_cast<quint8>(aVoltageRangeIndex & 0xFF),
                        kStepAdcOffset, tr("ADC offset calibration is in progress. Please wait..."),
                        timing::kAdcStepMs);
}

void MainWindow::onADCGainCalibrationRequest(int aChannelIndex, int aVoltageRangeIndex)
{
    sendCalibrationStep(aChannelIndex, static_cast<quint8>(aVoltageRangeIndex & 0xFF), kStepAdcGain,
                        tr("ADC gain calibration is in progress. Please wait..."),
                        timing::kAdcStepMs);
}

void MainWindow::onCurrentSourceCalibrationRequest(int aChannelIndex)
{
    sendCalibrationStep(aChannelIndex, 0, kStepCurrentSource,
                        tr("Current source calibration is in progress. Please wait..."),
                        timing::kCurrentSourceStepMs);
}

// The menu is armed, then the shared m_commandBuffer is filled and its range byte patched. The
// buffer is copied into a new QByteArray before it is emitted.
void MainWindow::sendCalibrationStep(int aChannelIndex, quint8 rangeByte, quint8 step,
                                     const QString& busyText, int durationMs)
{
    armCalibrationMenu();
    kolix::protocol::DeviceCommand::write(m_commandBuffer, Opcode::CalibrationStep,
                                          maskForInputIndex(aChannelIndex), step);
    m_commandBuffer[kRangeByte] = static_cast<char>(rangeByte);
    emit serial_write_buffer(QByteArray(m_commandBuffer.constData(), m_commandBuffer.size()));
    emit toggleWidgetInteraction(false, busyText);
    // Only this timer ends the step: calibration_timer_timeout re-enables the widgets, since the
    // device sends no completion.
    m_calibrationTimer->start(scaledMs(durationMs));
}

void MainWindow::calibration_timer_timeout()
{
    emit toggleWidgetInteraction(true, QString());
}
