// The configuration block (sending, checking, applying) and the session around each transfer:
// requests with their time-outs, retries and abort, and the save to the device's flash with
// its read-back verification.
#include "controller/channel_settings.h"
#include "controller/controller_timing.h"
#include "controller/input_ranges.h"
#include "controller/mainwindow.h"
#include "link/serial_port.h"
#include "platform/timescale.h"
#include "protocol/device_command.h"
#include "protocol/range_codes.h"
#include "settings/settings_table.h"
#include "settings/settingsmanager.h"
#include "settings/stored_value.h"

#include <QDebug>
#include <QTimer>

#include <cmath>

using namespace kolix::controller;
using namespace kolix::protocol;
using kolix::platform::scaledMs;

namespace {

// Slots compared after a save: the input types, the range codes and the tare flags.
constexpr std::array<int, 12> kVerifySlots{0, 1, 2, 3, 8, 9, 10, 11, 20, 21, 22, 23};

const char* const kRetryExhausted = " - retry hakkı tükendi";

// This logs the final reason in the same words whether a retry is refused at an arrival, at a
// time-out or in requestConfigurationAgain.
void logRetryLimit(const QString& reason)
{
    qWarning() << "GUI: Config download retry limit reached, giving up. Last reason:" << reason;
}

// A code the device holds beyond its setting's list (a filter of 9, input type 7) is one the
// program cannot show, send back or keep in its files: the setting takes its default, as a
// working file's would.
int usableCode(const QString& name, int value, QStringList& unusable)
{
    const kolix::settings::IntSetting* setting = kolix::settings::intSettingNamed(name);
    // A name with no int setting, or a setting with no list of valid codes, keeps the device's
    // value unchecked.
    if (setting == nullptr || !setting->validCodes || setting->validCodes->contains(value)) {
        return value;
    }
    qWarning().nospace().noquote()
        << "GUI: device configuration " << name << "=" << value << " is not "
        << kolix::settings::expectedLogText(
               {kolix::settings::ValueShape::Code, *setting->validCodes})
        << ", default used";
    // The name is collected so applyBlockToSettings can list, in one warning, every setting that
    // was reset.
    unusable << name;
    return setting->defaultValue;
}

} // namespace

// ---- building and sending ----------------------------------------------------------------

QByteArray MainWindow::string_to_bytearray(const QString& text) const
{
    return textFieldBytes(text);
}

void MainWindow::send_configuration()
{
    SettingsManager* s = m_settingsManager;
    auto& ints = m_configImage.ints;
    auto& floats = m_configImage.floats;
    // Only the int slots before kFirstDeviceOwned are cleared and refilled below. Slots from
    // kFirstDeviceOwned on keep whatever m_configImage last held, for example from the last block
    // decoded in acceptConfigurationBlock.
    std::fill(ints.begin(), ints.begin() + int_slot::kFirstDeviceOwned, 0);
    floats.fill(0.0f);

    qint32 enableMask = 0;
    // Text fields 0 to 3 take the channel names and 4 to 7 the units, the same order
    // extractTextDataFromConfigurationData reads them back in.
    std::array<QString, kNameAndUnitFields> texts;
    for (int ch = 1; ch <= 4; ++ch) {
        const size_t i = static_cast<size_t>(ch - 1);
        const auto setting = [&](const char* pattern) { return channelSetting(s, pattern, ch); };
        const auto number = [&](const char* pattern) {
            return parseDeviceNumber(setting(pattern).toString());
        };

        const int type = setting("ain_type_%1").toInt();
        ints[int_slot::kInputType + i] = type;
        const int subType = setting("rtd_type_%1").toInt();
        // A negative shown sub-type is sent as 0, so the block never carries a negative code.
        ints[int_slot::kRtdType + i] = std::max(0, shownSensorSubType(type, subType));
        int range = setting("ain_range_%1").toInt();
        // A bridge range above kLastBridgeRangeCode is clamped, and the clamped code is also
        // written back to the settings, so the page and the device agree afterwards.
        if (type == Bridge && range > kLastBridgeRangeCode) {
            range = kLastBridgeRangeCode;
            setChannelSetting(s, "ain_range_%1", ch, range);
        }
        // A code kept from a type the user has left stays in the settings; the device gets the
        // entry the page shows.
        ints[int_slot::kRange + i] = shownRangeCode(type, subType, range);
        ints[int_slot::kBridgeType + i] = setting("bridge_type_%1").toInt();
        ints[int_slot::kStrainType + i] = setting("strain_type_%1").toInt();
        ints[int_slot::kTareStatus + i] = setting("tare_status_%1").toBool() ? 1 : 0;
        ints[int_slot::kDigitalFilter + i] = setting("digital_filter_%1").toInt();
        if (setting("ain_enable_%1").toBool()) {
            // Channel ch sets bit ch - 1. Example: with channels 1 and 3 enabled, the mask is 1 +
            // 4 = 5.
            enableMask += 1 << (ch - 1);
        }

        // The device holds a bridge's scaling inputs in V/V; the user types mV/V.
        const float xDivisor = type == Bridge ? 1000.0f : 1.0f;
        // Example: a bridge minimum typed as 2.5 mV/V goes out as 0.0025. For any other type, the
        // divisor 1 leaves the value unchanged.
        floats[float_slot::kXmin + i] = number("xmin_range_%1") / xDivisor;
        floats[float_slot::kXmax + i] = number("xmax_range_%1") / xDivisor;
        floats[float_slot::kYmin + i] = number("ymin_range_%1");
        floats[float_slot::kYmax + i] = number("ymax_range_%1");
        // The tare floats come from m_tareValues, which only takeTareValues and a cancelled tare
        // set, not from the settings.
        floats[float_slot::kTare + i] = m_tareValues[i];
        floats[float_slot::kGaugeFactor + i] = number("gauge_%1");
        floats[float_slot::kTransverseRatio + i] = number("traverse_%1");
        floats[float_slot::kShuntResistor + i] = number("resistor_%1");

        texts[i] = setting("an_in%1_name").toString();
        texts[i + 4] = setting("an_in%1_unit").toString();
    }
    // A non-negative m_blockRateIndex overrides the stored rate choice for this block.
    ints[int_slot::kRateIndex] = m_blockRateIndex >= 0 ? m_blockRateIndex : s->freq_sel();
    ints[int_slot::kEnableMask] = enableMask;
    ints[int_slot::kSensorVoltage] = s->sensor_V();
    ints[int_slot::kEnable10V] = s->enable_10V() ? 1 : 0;
    ints[int_slot::kSignificantDigit] = s->significant_digit();
    // The tare values came from the device itself; whatever it sent, it gets no value back that
    // is not finite.
    for (size_t slot = 0; slot < floats.size(); ++slot) {
        if (!std::isfinite(floats[slot])) {
            qWarning() << "GUI: send_configuration - float slot" << slot << "is not finite"
                       << floats[slot] << "- sent as 0";
            floats[slot] = 0.0f;
        }
    }

    // The block must follow the announcing command frame. Both are emitted in that order on the
    // same signal path.
    const QByteArray block = encodeConfigurationBlock(m_configImage, texts);
    emitCommand(Opcode::Configuration, 0, configuration_argument::kBlockFollows);
    emit serial_write_buffer(block);
}

// ---- checking and applying ---------------------------------------------------------------

void MainWindow::processConfigurationData(const QByteArray& data)
{
    const BlockCheck check = checkConfigurationBlock(data);
    // This switch only logs. Every result, accepted or not, goes on to the session, which decides
    // what happens next.
    switch (check) {
    case BlockCheck::Accepted:
        break;
    case BlockCheck::InvalidSize:
        qWarning() << "processConfigurationData: Invalid data size:" << data.size() << "expected"
                   << kConfigurationBlockSize;
        break;
    case BlockCheck::ByteShift:
        qWarning() << "processConfigurationData: Corrupted config - versionSlot="
                   << unsignedIntSlot(data, int_slot::kFirmwareId)
                   << "freqSlot=" << unsignedIntSlot(data, int_slot::kRateIndex)
                   << "- possible BYTE SHIFT, rejecting";
        break;
    case BlockCheck::SuspiciousFirstValue:
        qWarning() << "processConfigurationData: Suspicious first value:"
                   << unsignedIntSlot(data, int_slot::kInputType)
                   << "- possible corrupted data, rejecting";
        break;
    }

    // m_session counts the arrivals. The same kind of bad block can lead to a retry first and an
    // abort once the retries run out.
    const SessionDecision next = m_session.blockArrived(check);
    switch (next.step) {
    case SessionStep::RetryDownload:
        requestConfigurationAgain(next);
        return;
    case SessionStep::Abort: {
        logRetryLimit(next.reason);
        // The decision is copied so the reason can be extended for the abort without changing the
        // session's own decision.
        SessionDecision aborted = next;
        aborted.reason += QString::fromUtf8(kRetryExhausted);
        endAbortedSession(aborted);
        return;
    }
    case SessionStep::ApplySettings:
    case SessionStep::TakeTare:
        acceptConfigurationBlock(next, data);
        return;
    // An arrival is taken, asked for again or aborted. Should it ever decide one of these,
    // the block is not taken and the running wait decides.
    case SessionStep::None:
    case SessionStep::ExtendWait:
    case SessionStep::RetryUpload:
    case SessionStep::GiveUp:
        return;
    }
}

void MainWindow::acceptConfigurationBlock(const SessionDecision& accepted, const QByteArray& data)
{
    const ConfigurationImage image = decodeConfigurationBlock(data);
    // The decoded image replaces m_configImage before the snapshot comparison, which reads
    // m_configImage.
    m_configImage = image;

    // Only a read-back after a save asks for the comparison with m_saveSnapshot.
    if (accepted.compareWithSnapshot) {
        compareWithSaveSnapshot();
    }

    emit toggleWidgetInteraction(true, QString());
    m_loadTimer->stop();
    m_isConnectedTimer->start();

    m_deviceId = static_cast<quint32>(image.ints[int_slot::kDeviceId]);
    const auto firmwareId = static_cast<quint32>(image.ints[int_slot::kFirmwareId]);
    // Example: a firmware id of 123 gives a firmwareVersion of 1.23.
    firmwareVersion = firmwareId / 100.0;
    m_serialPort->setFirmwareId(firmwareId);

    const bool applySettings = accepted.step == SessionStep::ApplySettings;
    if (applySettings) {
        // When settings are applied, the whole block is copied into the settings; otherwise only
        // the tare values are taken.
        applyBlockToSettings(image, data);
    } else {
        takeTareValues(image);
    }
    useIdleRate();
    if (applySettings) {
        // What the pages queued as the settings changed only restates the device's own set-up.
        m_serialPort->forgetQueuedMarks();
        emit serial_reset_buffer();
        settleOwedConfiguration();
    }
    // The device is set to the idle rate that useIdleRate just set on the host side.
    emitCommand(Opcode::Rate, 0, kIdleRateIndex);
    if (applySettings) {
        emit serial_port_connectable();
        linkUsed = true;
        set_isPlottingActive(true);
    }

    emit configurationProcessingCompleted();
    // This restarts the stream that the request sequence stopped. It comes after
    // configurationProcessingCompleted.
    sendMeasureModeAndStart();
    // A block the session's requests dropped goes behind the stream's restart.
    if (m_owedConfiguration.owed())
        queueOwedSend(false);
}

void MainWindow::compareWithSaveSnapshot()
{
    bool allEqual = true;
    // Each of the twelve slots is compared as quint32, and every mismatch is logged, not only the
    // first.
    for (int slot : kVerifySlots) {
        const auto expected = static_cast<quint32>(m_saveSnapshot[static_cast<size_t>(slot)]);
        const auto read = static_cast<quint32>(m_configImage.ints[static_cast<size_t>(slot)]);
        if (expected != read) {
            allEqual = false;
            qWarning() << "GUI: Save verify MISMATCH - slot" << slot << "beklenen:" << expected
                       << "okunan:" << read;
        }
    }
    if (allEqual) {
        qInfo() << "GUI: Save verify OK - kalıcı kayıt cihazdan doğrulandı";
        // flashWriteCompleted fires only when all twelve slots match; otherwise the user gets a
        // warning instead.
        emit flashWriteCompleted();
    } else {
        emit showWarningMessage(tr("Warning"),
                                tr("Saved configuration does not match the device read-back.\n"
                                   "Please save again and check your settings."));
    }
}

void MainWindow::takeTareValues(const ConfigurationImage& image)
{
    // A channel whose tare flag is 0 gets a tare of 0, whatever float the block holds for it.
    for (size_t i = 0; i < m_tareValues.size(); ++i) {
        m_tareValues[i] =
            image.ints[int_slot::kTareStatus + i] != 0 ? image.floats[float_slot::kTare + i] : 0.0f;
    }
}

void MainWindow::applyBlockToSettings(const ConfigurationImage& image, const QByteArray& block)
{
    SettingsManager* s = m_settingsManager;
    const auto& ints = image.ints;
    const auto& floats = image.floats;
    QStringList unusable;
    // Each call through this lambda may swap the value for the default and add the name to
    // unusable.
    const auto usable = [&unusable](const QString& name, int value) {
        return usableCode(name, value, unusable);
    };
    // Channel ch reads slot firstSlot + ch - 1. Example: for channel 3, that is firstSlot + 2.
    const auto perChannel = [&](const char* pattern, int firstSlot) {
        for (int ch = 1; ch <= 4; ++ch) {
            const QString name = QString::fromLatin1(channelPropertyName(pattern, ch));
            setChannelSetting(s, pattern, ch,
                              usable(name, ints[static_cast<size_t>(firstSlot + ch - 1)]));
        }
    };
    const auto perChannelFlag = [&](const char* pattern, int firstSlot) {
        for (int ch = 1; ch <= 4; ++ch) {
            setChannelSetting(s, pattern, ch, ints[static_cast<size_t>(firstSlot + ch - 1)] != 0);
        }
    };
    const auto perChannelNumber = [&](const char* pattern, int firstSlot) {
        for (int ch = 1; ch <= 4; ++ch) {
            setChannelSetting(s, pattern, ch,
                              deviceNumberText(floats[static_cast<size_t>(firstSlot + ch - 1)]));
        }
    };
    // The input type comes from int slots 0 to 3 of the image being applied, not from the
    // settings, so the new type decides how the scaling value is shown.
    const auto perChannelScalingInput = [&](const char* pattern, int firstSlot) {
        for (int ch = 1; ch <= 4; ++ch) {
            const auto type = static_cast<uint>(ints[static_cast<size_t>(ch - 1)]);
            const float value = floats[static_cast<size_t>(firstSlot + ch - 1)];
            bool skipped = false;
            const QString text = scalingDisplayText(type, value, &skipped);
            if (skipped) {
                qWarning() << "GUI: köprü kanalında V/V alanı dışı skala değeri" << value
                           << "- x1000 dönüşümü atlandı (bayat tür şüphesi)";
            }
            setChannelSetting(s, pattern, ch, text);
        }
    };

    // The types are written first, and the range codes last, at the end of the function.
    perChannel("ain_type_%1", int_slot::kInputType);
    perChannel("rtd_type_%1", int_slot::kRtdType);
    perChannel("bridge_type_%1", int_slot::kBridgeType);
    perChannel("strain_type_%1", int_slot::kStrainType);
    perChannelFlag("tare_status_%1", int_slot::kTareStatus);
    perChannel("digital_filter_%1", int_slot::kDigitalFilter);
    for (int ch = 1; ch <= 4; ++ch) {
        // Example: an enable mask of 5 enables channels 1 and 3 and disables 2 and 4.
        setChannelSetting(s, "ain_enable_%1", ch, (ints[int_slot::kEnableMask] >> (ch - 1)) & 1);
    }
    // The sensor voltage and significant digit are checked against their code lists, while
    // enable_10V is only tested for nonzero.
    s->set_sensor_V(usable(QStringLiteral("sensor_V"), ints[int_slot::kSensorVoltage]));
    s->set_enable_10V(ints[int_slot::kEnable10V] != 0);
    s->set_significant_digit(
        usable(QStringLiteral("significant_digit"), ints[int_slot::kSignificantDigit]));
    perChannelScalingInput("xmin_range_%1", float_slot::kXmin);
    perChannelScalingInput("xmax_range_%1", float_slot::kXmax);
    perChannelNumber("ymin_range_%1", float_slot::kYmin);
    perChannelNumber("ymax_range_%1", float_slot::kYmax);
    takeTareValues(image);
    perChannelNumber("gauge_%1", float_slot::kGaugeFactor);
    perChannelNumber("traverse_%1", float_slot::kTransverseRatio);
    perChannelNumber("resistor_%1", float_slot::kShuntResistor);
    // The names and units are read from the raw block, not from the decoded image.
    extractTextDataFromConfigurationData(block);
    // Last, so that a range list built from the new type and scaling gets a valid code.
    perChannel("ain_range_%1", int_slot::kRange);
    if (!unusable.isEmpty()) {
        emit showWarningMessage(tr("Warning"),
                                tr("The configuration read from the device held values this "
                                   "program cannot use. These settings were set to their "
                                   "defaults: %1.")
                                    .arg(unusable.join(QLatin1String(", "))));
    }
}

void MainWindow::extractTextDataFromConfigurationData(const QByteArray& data)
{
    // Fields 0 to 3 hold the names and 4 to 7 the units, matching the texts array in
    // send_configuration.
    for (int ch = 1; ch <= 4; ++ch) {
        setChannelSetting(m_settingsManager, "an_in%1_name", ch, readChannelText(data, ch - 1));
    }
    for (int ch = 1; ch <= 4; ++ch) {
        setChannelSetting(m_settingsManager, "an_in%1_unit", ch, readChannelText(data, ch + 3));
    }
}

// ---- the session -------------------------------------------------------------------------

void MainWindow::requestConfigurationHandshake()
{
    // The queue goes off first so the stop and everything after it are written at once.
    emit serial_add_queue(false);
    sendCommandToDevice_StopCommunication();
    requestConfigurationAfterStop();
}

// The caller has taken the queue off and sent the stop (and whatever must follow the stop).
void MainWindow::requestConfigurationAfterStop()
{
    // Both pauses block this thread. The device gets time to stop, then time to enter settings
    // mode, before the receive buffer is emptied.
    blockingPause(timing::kAfterStopMs);
    setDeviceModeToSettingsMode();
    blockingPause(timing::kAfterSettingsModeMs);
    if (m_serialPort) {
        // Emptying the receive buffer until the line is quiet keeps streamed bytes from being read
        // as the start of the block.
        m_serialPort->flushRxUntilQuiet();
    }
    // The signal that carries the sampling rate carries the block size here, before the block is
    // requested.
    emit serial_frekans(kConfigurationBlockSize);
    sendCommandToDevice_RequestConfigurationFromDevice();
    // The queue is switched back on only after the request has been written.
    emit serial_add_queue(true);
}

// The block has been requested: the session waits for it.
void MainWindow::armConfigurationSession(SessionPurpose purpose)
{
    m_session.begin(purpose);
    // The wait starts as the session begins. load_timer_timeout decides what happens if no block
    // comes in time.
    m_loadTimer->start(scaledMs(timing::kConfigurationWaitMs));
}

bool MainWindow::retryConfigurationDownload(const QString& reason)
{
    return requestConfigurationAgain(m_session.retry(reason));
}

bool MainWindow::requestConfigurationAgain(const SessionDecision& next)
{
    // Any decision other than a retry is logged as the end of the retries, and false tells the
    // caller that nothing was requested.
    if (next.step != SessionStep::RetryDownload) {
        logRetryLimit(next.reason);
        return false;
    }
    qWarning() << "GUI: Config download retry" << next.count << "/" << timing::kMaxConfigRetries
               << "- reason:" << next.reason;
    // The buffer is reset before the new handshake, so the old partial block does not mix with the
    // new one.
    emit serial_reset_buffer();
    requestConfigurationHandshake();
    m_loadTimer->start(scaledMs(timing::kConfigurationWaitMs));
    return true;
}

void MainWindow::abortConfigurationSession(const QString& reason)
{
    endAbortedSession(m_session.fail(SessionStep::Abort, reason));
}

// The port stays open and the device streams again at the idle rate.
void MainWindow::endAbortedSession(const SessionDecision& failed)
{
    qWarning() << "GUI: Config oturumu iptal ediliyor - neden:" << failed.reason
               << "(stateRead:" << failed.wasReadBack
               << "verifyAfterSave:" << failed.wasVerifyingSave << ")";
    // The wait is stopped first, so load_timer_timeout cannot act on a session that is already
    // over.
    m_loadTimer->stop();
    emit serial_reset_buffer();
    useIdleRate();
    emitCommand(Opcode::Rate, 0, kIdleRateIndex);
    sendMeasureModeAndStart();

    m_isConnectedTimer->start();
    emit toggleWidgetInteraction(true, QString());
    // A block still owed to the device is queued behind the restarted stream, as in
    // acceptConfigurationBlock.
    if (m_owedConfiguration.owed())
        queueOwedSend(false);
    // The warning depends on whether the session was checking a save or reading the device's
    // configuration.
    if (failed.wasVerifyingSave) {
        emit showWarningMessage(
            tr("Warning"), tr("Save could not be verified: configuration read-back failed.\n"
                              "Please reconnect and check your settings before saving again."));
    } else {
        emit showWarningMessage(tr("Warning"),
                                tr("Device configuration could not be read.\nDisplayed settings "
                                   "may be incomplete - please reconnect (download from device) "
                                   "before saving."));
    }
}

void MainWindow::load_timer_timeout()
{
    // The silence is -1 when the session is not waiting for a block or there is no port.
    const qlonglong silence =
        m_session.awaitingConfiguration() && m_serialPort ? m_serialPort->rxSilenceMs() : -1;
    const SessionDecision next =
        m_session.waitRanOut(silence, m_serialPort && m_serialPort->isPortOpen());
    switch (next.step) {
    case SessionStep::ExtendWait:
        qWarning() << "GUI: Config transfer still in progress (rx silence" << silence
                   << "ms) - extending wait" << next.count << "/" << timing::kMaxConfigExtensions;
        // An extension restarts the same wait without sending anything new.
        m_loadTimer->start(scaledMs(timing::kConfigurationWaitMs));
        return;
    case SessionStep::RetryDownload:
        requestConfigurationAgain(next);
        return;
    case SessionStep::GiveUp:
    // A wait that ran out has no block to take or reject: anything else ends it as well.
    case SessionStep::None:
    case SessionStep::ApplySettings:
    case SessionStep::TakeTare:
    case SessionStep::RetryUpload:
    case SessionStep::Abort:
        // The retry limit is logged only when the decision says the retries ran out.
        if (next.retriesExhausted) {
            logRetryLimit(next.reason);
        }
        giveUpConfigurationSession(next);
        return;
    }
}

// The device does not answer: the port is closed.
void MainWindow::giveUpConfigurationSession(const SessionDecision& failed)
{
    qWarning() << "GUI: load_timer_timeout - retry hakkı tükendi, bağlantı hata akışı"
               << "(stateRead:" << failed.wasReadBack << ")";
    // The order is: idle rate on the host side, the stop sent at once, then the port closed and
    // the device marked as not connected.
    useIdleRate();
    stopStreamingAtOnce();
    emit serial_close();
    set_isDeviceConnected(false);
    emit toggleWidgetInteraction(true, QString());
    // A lost link gets its own message and returns before the "does not respond" warning.
    if (failed.linkLost) {
        emit showWarningMessage(tr("Warning"),
                                tr("The connection to the device was lost while its "
                                   "configuration was being transferred.\n\nPlease check the "
                                   "cable and connect again."));
        return;
    }
    emit showWarningMessage(tr("Warning"),
                            tr("Device does not respond.\n\nPlease restart your device and try "
                               "again."));
}

// ---- save to permanent memory ------------------------------------------------------------

void MainWindow::on_write_flash_pushButton_clicked()
{
    const bool portOpen = m_serialPort && m_serialPort->isPortOpen();
    const bool recovery = m_serialPort && m_serialPort->isRecoveryActive();
    // The session is told the device is ready only when the port is open and no recovery is
    // active.
    switch (m_session.saveRequested(portOpen && !recovery)) {
    case SaveStep::RefuseNotReady:
        qWarning() << "GUI: Flash write rejected - device not ready"
                   << "(portOpen:" << portOpen << "recovery:" << recovery << ")";
        emit showWarningMessage(tr("Warning"),
                                tr("Device is not ready (connection unstable).\nPlease wait for "
                                   "a stable connection and try again."));
        return;
    case SaveStep::RefusePoisoned:
        qWarning() << "GUI: Flash write rejected - config cache poisoned (son indirme başarısız)";
        emit showWarningMessage(tr("Warning"),
                                tr("Last configuration read from the device failed.\nPlease "
                                   "reconnect (download from device) before saving to permanent "
                                   "memory."));
        return;
    case SaveStep::Send:
        break;
    // Steps of a save under way: a new request never gets them, and sends nothing.
    case SaveStep::PollAgain:
    case SaveStep::PollTimedOut:
    case SaveStep::ConnectionLost:
    case SaveStep::ReadBackSoon:
    case SaveStep::StartReadBack:
        return;
    }

    // The stop and the settings mode, each followed by a blocking pause, come before the block, as
    // in switchStreamingRate.
    sendCommandToDevice_StopCommunication();
    blockingPause(timing::kFlashSavePauseMs);
    setDeviceModeToSettingsMode();
    blockingPause(timing::kFlashSavePauseMs);

    {
        // It carries every setting: a block owed to the device is owed no more once it arrives.
        const WriteMarks marked(m_serialPort, owed_cause::kWholeBlock);
        send_configuration();
    }
    // The snapshot is taken right after send_configuration filled m_configImage.ints, before the
    // read-back overwrites them in acceptConfigurationBlock. compareWithSaveSnapshot then checks
    // against what was sent.
    m_saveSnapshot = m_configImage.ints;

    // The store command follows the block, so the device stores what it has just received.
    emitCommand(Opcode::Configuration, 0, configuration_argument::kStoreInFlash);
    sendMeasureModeAndStart();

    emit toggleWidgetInteraction(false,
                                 tr("Saving configuration to permanent memory. Please wait..."));
    // Polling waits until the port has written out its pending bytes, before the read-back is
    // started.
    pollFlashWriteCompletion();
}

void MainWindow::pollFlashWriteCompletion()
{
    const bool portOpen = m_serialPort && m_serialPort->isPortOpen();
    // A closed port counts as 0 pending bytes; transmitPolled is also told that the port is not
    // open.
    const int pending = portOpen ? m_serialPort->pendingTxBytes() : 0;
    switch (m_session.transmitPolled(portOpen, pending)) {
    case SaveStep::ConnectionLost:
        qWarning() << "GUI: Flash write aborted - port closed while sending";
        emit serial_reset_buffer();
        emit toggleWidgetInteraction(true, QString());
        emit showWarningMessage(tr("Warning"), tr("Connection lost while saving to permanent "
                                                  "memory.\nPlease reconnect and save again."));
        return;
    case SaveStep::PollTimedOut:
        qWarning() << "GUI: Flash write verification timed out, pending bytes:" << pending;
        emit toggleWidgetInteraction(true, QString());
        emit showWarningMessage(tr("Warning"), tr("Save to permanent memory could not be "
                                                  "verified.\nPlease try again."));
        return;
    case SaveStep::PollAgain:
        // Each poll schedules the next one; the chain ends with a connection loss, a time-out or
        // the read-back timer.
        QTimer::singleShot(scaledMs(timing::kFlashPollIntervalMs), this,
                           &MainWindow::pollFlashWriteCompletion);
        return;
    case SaveStep::ReadBackSoon:
    // Not decided by a poll; should one be, the read-back still tells whether the save holds.
    case SaveStep::RefuseNotReady:
    case SaveStep::RefusePoisoned:
    case SaveStep::Send:
    case SaveStep::StartReadBack:
        // After a delay, the read-back starts and decides whether the saved values hold.
        QTimer::singleShot(scaledMs(timing::kReadbackDelayMs), this,
                           &MainWindow::startSaveReadbackVerification);
        return;
    }
}

void MainWindow::startSaveReadbackVerification()
{
    const bool portOpen = m_serialPort && m_serialPort->isPortOpen();
    // The port is checked again here, because it may have closed while the delay ran.
    switch (m_session.readBackDue(portOpen)) {
    case SaveStep::ConnectionLost:
        qWarning() << "GUI: Save verify aborted - port closed";
        emit toggleWidgetInteraction(true, QString());
        emit showWarningMessage(tr("Warning"), tr("Connection lost while saving to permanent "
                                                  "memory.\nPlease reconnect and save again."));
        return;
    case SaveStep::StartReadBack:
    // Not decided when the read-back is due; should one be, the read-back still tells whether
    // the save holds.
    case SaveStep::RefuseNotReady:
    case SaveStep::RefusePoisoned:
    case SaveStep::Send:
    case SaveStep::PollAgain:
    case SaveStep::PollTimedOut:
    case SaveStep::ReadBackSoon:
        break;
    }
    qInfo() << "GUI: Save verify - config geri-okuma başlatılıyor";
    emit toggleWidgetInteraction(false, tr("Verifying configuration (read-back)..."));
    // The read-back uses the same handshake as a normal download. The SaveReadBack purpose makes
    // the session ask for the snapshot comparison when the block arrives.
    requestConfigurationHandshake();
    armConfigurationSession(SessionPurpose::SaveReadBack);
}
