#include "controller/mainwindow.h"

#include "controller/controller_timing.h"
#include "controller/program_locale.h"
#include "link/serial_port.h"
#include "platform/device_port.h"
#include "platform/documents.h"
#include "platform/flash_loader.h"
#include "platform/timescale.h"
#include "protocol/device_command.h"
#include "settings/settingsmanager.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMetaEnum>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>

using namespace kolix::controller;
using namespace kolix::protocol;
using kolix::platform::scaledMs;

namespace {

const QString kBaudRate = QStringLiteral("921600");

enum ConnectMode
{
    NoConnect = 0,
    DownloadMode = 1,
    UploadMode = 2
};

} // namespace

MainWindow::MainWindow(QGuiApplication* app, QObject* parent)
    : QObject(parent), m_guiVersion(QStringLiteral("4.02")), m_app(app), m_session(&scaledMs)
{
    m_documentsPath = kolix::platform::documentsFolder();
    m_commandBuffer.resize(kCommandSize);
    m_commandBuffer.fill('\0');

    m_cLocale = QLocale(QLocale::C);
    m_cLocale.setNumberOptions(QLocale::OmitGroupSeparator);
    m_systemLocale = QLocale::system();
    m_systemLocale.setNumberOptions(QLocale::OmitGroupSeparator);

    setupDocumentFolders();

    const QString settingsPath =
        kolix::platform::programFolder(m_documentsPath,
                                       kolix::platform::ProgramFolder::Configuration) +
        "/KOLIX-9RX.ini";
    m_settingsManager = new SettingsManager(settingsPath, this);
    connect(m_settingsManager, &SettingsManager::significant_digitChanged, this,
            &MainWindow::onSignificantDigitChanged);
    const int digits = m_settingsManager->significant_digit();
    if (digits >= 1) {
        decimals = std::min(digits, 10);
    }

    m_serialPort = new serial_port(this);
    m_pluginManager.loadPlugins(QCoreApplication::applicationDirPath() + "/plugins_ZEB");

    setupTimers();
    m_flashLoaderProcess = new QProcess(this);
    setupConnections();
    connect(this, &MainWindow::newValueReceived, &m_pluginManager,
            &PluginManager::sendMessageToPlugin);

    m_refreshTimer->start(scaledMs(timing::kRefreshTickMs));
    m_settingsManager->loadSettings();
    tellAboutWorkingFileProblem();

    qInfo() << "GUI: KOLIX-9RX started - version" << m_guiVersion << "- build" << __DATE__
            << __TIME__;
}

MainWindow::~MainWindow()
{
    qInfo() << "DTOR --> MainWindow, COMPLETED";
}

void MainWindow::setupDocumentFolders()
{
    kolix::platform::ensureStartupFolders(m_documentsPath);
}

void MainWindow::setupTimers()
{
    m_refreshTimer = new QTimer(this);

    m_saveTimer = new QTimer(this);

    m_loadTimer = new QTimer(this);
    m_loadTimer->setSingleShot(true);

    m_owedTimer = new QTimer(this);
    m_owedTimer->setSingleShot(true);

    m_isConnectedTimer = new QTimer(this);
    m_isConnectedTimer->setInterval(scaledMs(timing::kNoDataWatchdogMs));

    m_pauseTimer = new QTimer(this);
    m_pauseTimer->setSingleShot(true);

    m_calibrationTimer = new QTimer(this);
    m_calibrationTimer->setSingleShot(true);
}

void MainWindow::setupConnections()
{
    connect(m_flashLoaderProcess, SIGNAL(finished(int)), this, SLOT(process_finish(int)));
    connect(m_flashLoaderProcess, &QProcess::errorOccurred, [](QProcess::ProcessError error) {
        qInfo() << "Firmware Update Error: "
                << QMetaEnum::fromType<QProcess::ProcessError>().valueToKey(error);
    });

    connect(m_serialPort, SIGNAL(serial_read_data(quint64, quint16, QByteArray)), this,
            SLOT(read_from_uart(quint64, quint16, QByteArray)), Qt::QueuedConnection);
    connect(m_serialPort, SIGNAL(serial_port_state(bool)), this, SLOT(serial_port_warning(bool)));
    // Queued like the chunks, so that it falls between the chunk before the silence and the one
    // after it.
    connect(m_serialPort, &serial_port::streamResumed, this, &MainWindow::noteStreamResumed,
            Qt::QueuedConnection);

    connect(m_serialPort, &serial_port::recoveryStarted, this,
            [] { qInfo() << "GUI: temporary data stall detected, attempting recovery"; });
    connect(m_serialPort, &serial_port::recoveryCompleted, this, [](bool success, int durationMs) {
        if (success) {
            qInfo() << "GUI: recovery init completed (duration:" << durationMs
                    << "ms) - waiting for first packet";
        } else {
            qWarning() << "GUI: recovery failed";
        }
    });
    // The link gave up and closed: the device is gone until the user connects again.
    connect(m_serialPort, &serial_port::recoveryNeeded, this, [this](int attemptCount) {
        qWarning() << "GUI: recovery exhausted after" << attemptCount
                   << "attempts - user intervention may be needed";
        qWarning() << "GUI: try USB cable/port change or disable USB selective suspend";
        closeLink(tr("the connection to the device could not be restored."));
    });
    // Only a report: the link either goes on trying (the window says it reconnects) or gives
    // up with recoveryNeeded.
    connect(m_serialPort, &serial_port::criticalError, this,
            [](const QString& message) { qCritical() << "GUI CRITICAL:" << message; });
    connect(m_serialPort, &serial_port::reconnectingChanged, this,
            &MainWindow::onLinkReconnectingChanged);
    connect(m_serialPort, &serial_port::markedWritesLost, this, &MainWindow::onMarkedWritesLost);
    connect(m_serialPort, &serial_port::markedWritesDelivered, this,
            &MainWindow::onMarkedWritesDelivered);
    watchDeviceSettings();

    connect(this, SIGNAL(serial_reset_buffer()), m_serialPort, SLOT(reset_buffer()));
    connect(this, SIGNAL(serial_write_buffer(QByteArray)), m_serialPort,
            SLOT(write_serial(QByteArray)));
    connect(this, SIGNAL(set_serial_port(QString, QString)), m_serialPort,
            SLOT(set_serial_port(QString, QString)));
    connect(this, SIGNAL(serial_open()), m_serialPort, SLOT(open_serial()));
    connect(this, SIGNAL(serial_close()), m_serialPort, SLOT(close_serial()));
    connect(this, SIGNAL(serial_frekans(quint16)), m_serialPort, SLOT(set_frequency(quint16)));
    connect(this, SIGNAL(serial_port_connectable()), m_serialPort, SLOT(set_connect_enable()));
    connect(this, SIGNAL(serial_add_queue(bool)), m_serialPort, SLOT(set_add_queue(bool)));
    connect(this, SIGNAL(reset_read_buffer()), m_serialPort, SLOT(reset_read_buffer()));

    connect(m_serialPort, SIGNAL(calibrationDataReceived(QByteArray)), this,
            SLOT(onCalibrationDataReceived(QByteArray)));
    connect(m_serialPort, SIGNAL(calibrationDownloadTimeout()), this,
            SLOT(onCalibrationDownloadTimeout()));
    connect(m_serialPort, SIGNAL(statusDumpReceived(QByteArray)), this,
            SLOT(onDeviceStatusDumpReceived(QByteArray)));
    connect(m_serialPort, SIGNAL(statusDumpTimedOut()), this, SLOT(onDeviceStatusDumpTimeout()));

    connect(m_refreshTimer, SIGNAL(timeout()), this, SLOT(timer_timeout()));
    connect(m_saveTimer, SIGNAL(timeout()), this, SLOT(save_timer_timeout()));
    connect(m_isConnectedTimer, SIGNAL(timeout()), this, SLOT(is_connected_timer_timeout()));
    connect(m_pauseTimer, SIGNAL(timeout()), this, SLOT(pause_timer_timeout()));
    connect(m_calibrationTimer, SIGNAL(timeout()), this, SLOT(calibration_timer_timeout()));
    connect(m_loadTimer, SIGNAL(timeout()), this, SLOT(load_timer_timeout()));
    connect(m_owedTimer, &QTimer::timeout, this, &MainWindow::owedConfigurationWaitRanOut);
}

// ---- flags -------------------------------------------------------------------------------

void MainWindow::set_isDeviceConnected(bool value)
{
    if (m_isDeviceConnected == value) {
        return;
    }
    m_isDeviceConnected = value;
    emit isDeviceConnectedChanged();
}

void MainWindow::set_isPlottingActive(bool value)
{
    if (m_isPlottingActive == value) {
        return;
    }
    m_isPlottingActive = value;
    emit isPlottingActiveChanged();
    // Playing and following are one state to the user: a connect that shows playing follows
    // again, and whatever restarts the following (a new measurement run, a recording's start)
    // shows playing. A press on the plot stops the following alone, for as long as it lasts.
    if (value) {
        set_shouldRefreshPlot(true);
    }
}

void MainWindow::set_shouldRefreshPlot(bool value)
{
    if (m_shouldRefreshPlot == value) {
        return;
    }
    m_shouldRefreshPlot = value;
    emit shouldRefreshPlotChanged();
    if (value) {
        set_isPlottingActive(true);
    }
}

void MainWindow::setIsRecordingInProgress(bool value)
{
    if (m_isRecordingInProgress == value) {
        return;
    }
    m_isRecordingInProgress = value;
    emit isRecordingInProgressChanged();
}

bool MainWindow::isReconnecting() const
{
    return m_streamSilent || (m_serialPort && m_serialPort->isReconnecting());
}

void MainWindow::noteReconnecting()
{
    if (isReconnecting() == m_reconnectingShown)
        return;
    m_reconnectingShown = !m_reconnectingShown;
    emit isReconnectingChanged();
}

// A device that stopped sending on an open port is being brought back by the link's own
// recovery, which may only start seconds later: the window says so from the watchdog on.
void MainWindow::setStreamSilent(bool silent)
{
    if (m_streamSilent == silent)
        return;
    m_streamSilent = silent;
    qInfo() << "GUI: no data from the device on an open port:" << silent;
    noteReconnecting();
}

// Data came back: the chunk that ended the reconnecting is on its way, and the window should
// not say "not connected" in between.
void MainWindow::onLinkReconnectingChanged(bool reconnecting)
{
    qInfo() << "GUI: reconnecting to the device:" << reconnecting;
    const bool back =
        !reconnecting && m_serialPort->isConnectEnabled() && m_serialPort->isPortOpen();
    if (back)
        set_isDeviceConnected(true);
    noteReconnecting();
    // A port the link lost and opened again may lead to a device that restarted with its
    // stored configuration, or that missed frames: the whole block goes again, into the stream
    // the link restored. A transfer under way sends or reads its own block instead.
    if (back && m_serialPort->portLossCount() != m_portLossesAnswered) {
        m_portLossesAnswered = m_serialPort->portLossCount();
        m_owedTimer->stop();
        if (!m_session.awaitingConfiguration())
            queueOwedSend(true);
    }
    if (!m_session.awaitingConfiguration())
        return;
    if (reconnecting && !m_serialPort->isPortOpen()) {
        // The request went to a port that is gone. The link reopens it; a port not back when
        // this wait (and the time the link keeps it closed on purpose) runs out is told lost
        // rather than asked again and again.
        qWarning() << "GUI: port lost during the configuration transfer - waiting for it to be "
                      "reopened";
        m_session.linkLost();
        m_loadTimer->start(waitForReopenMs());
    } else if (back) {
        // Not from within the link's own step: the request blocks for its handshake.
        QMetaObject::invokeMethod(this, &MainWindow::askAgainAfterReopen, Qt::QueuedConnection);
    }
}

// One configuration wait, after whatever time the link keeps a lost port closed on purpose.
int MainWindow::waitForReopenMs() const
{
    return scaledMs(timing::kConfigurationWaitMs) + m_serialPort->reopenHoldMs();
}

void MainWindow::askAgainAfterReopen()
{
    const SessionDecision next = m_session.linkBack();
    switch (next.step) {
    case SessionStep::RetryDownload:
        requestConfigurationAgain(next);
        return;
    case SessionStep::RetryUpload:
        qWarning() << "GUI: Config upload sent again" << next.count << "/"
                   << timing::kMaxConfigRetries << "- reason:" << next.reason;
        emit serial_reset_buffer();
        sendConfigurationUpload();
        m_loadTimer->start(scaledMs(timing::kConfigurationWaitMs));
        return;
    case SessionStep::GiveUp:
        giveUpConfigurationSession(next);
        return;
    case SessionStep::None:
    case SessionStep::ApplySettings:
    case SessionStep::TakeTare:
    case SessionStep::ExtendWait:
    case SessionStep::Abort:
        return;
    }
}

bool MainWindow::isMeasurementBackendActive() const
{
    return measuring || m_isRecordingInProgress;
}

// ---- accessors ---------------------------------------------------------------------------

QStringList MainWindow::getPluginNames() const
{
    return m_pluginManager.getPluginNames();
}

QString MainWindow::getPluginEntryComponentByName(const QString& name) const
{
    return m_pluginManager.getPluginEntryComponentByName(name);
}

void MainWindow::setQmlEngine(QQmlApplicationEngine& engine)
{
    m_qmlEngine = &engine;
    m_pluginManager.setPluginContextProperties(engine);
}

QString MainWindow::getCardVersion() const
{
    return QString::number(firmwareVersion, 'f', 2);
}

QString MainWindow::getCurrentDateTime() const
{
    return kolix::controller::programLanguageLocale(m_settingsManager->appLanguage())
        .toString(m_startDateTime, QLocale::ShortFormat);
}

void MainWindow::removeTrailingNullChars(QString& text) const
{
    while (!text.isEmpty() && text.back() == QChar(u'\0')) {
        text.chop(1);
    }
}

// ---- small slots -------------------------------------------------------------------------

void MainWindow::timer_timeout()
{
    emit send_m_zaman_toNewGUI(m_zaman);
}

void MainWindow::pause_timer_timeout()
{
    measuring = true;
}

void MainWindow::serial_port_warning(bool state)
{
    // A closed port is the link's to report from here on.
    if (!state)
        setStreamSilent(false);
    set_isDeviceConnected(state);
}

void MainWindow::graph_press()
{
    set_shouldRefreshPlot(false);
}

void MainWindow::graph_release()
{
    if (m_isPlottingActive && !m_shouldRefreshPlot) {
        set_shouldRefreshPlot(true);
    }
}

void MainWindow::mousePress(QMouseEvent*) {}
void MainWindow::mouseMove(QMouseEvent*) {}
void MainWindow::mouseRelease(QMouseEvent*) {}

void MainWindow::onSignificantDigitChanged()
{
    const int digits = m_settingsManager->significant_digit();
    if (digits < 1) {
        return;
    }
    decimals = std::min(digits, 10);
}

void MainWindow::onRequestToChangeLanguage()
{
    const int language = m_settingsManager->appLanguage();
    if (language == 1) {
        // Qt's own texts (the file dialogs, standard buttons) first, so that the program's
        // translation, installed after it, has the last word.
        if (m_qtTranslator.load(QLocale(QLocale::Turkish), QStringLiteral("qtbase"),
                                QStringLiteral("_"),
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(&m_qtTranslator);
        }
        if (m_translator.load(QStringLiteral("turkish.qm"), QStringLiteral(":/i18n/"))) {
            QCoreApplication::installTranslator(&m_translator);
            qInfo() << "Turkish language loaded.";
        } else {
            qWarning() << "Failed to load language package!";
        }
    } else if (language == 0) {
        QCoreApplication::removeTranslator(&m_translator);
        QCoreApplication::removeTranslator(&m_qtTranslator);
    }
    if (m_qmlEngine) {
        m_qmlEngine->retranslate();
    } else {
        qCritical() << "Translation update failed due to qml engine being null.";
    }
}

// ---- closing -----------------------------------------------------------------------------

void MainWindow::closeDeviceAndSaveSettings(bool settingsBeforePortClose)
{
    if (linkUsed) {
        stopStreamingAtOnce();
    }
    if (m_isRecordingInProgress) {
        closeRecordingFile();
    }
    if (settingsBeforePortClose) {
        saveSettingsAtExit();
        emit serial_close();
    } else {
        emit serial_close();
        saveSettingsAtExit();
    }
}

void MainWindow::onExitGUIHandler()
{
    qInfo() << "Starting onExitGUIHandler...";
    closeDeviceAndSaveSettings(false);
    qInfo() << "Completed onExitGUIHandler.";
}

void MainWindow::finalizeClosing()
{
    qInfo() << "Finalizing the closing process...";
    QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    qInfo() << "MainWindow::closeEvent";
    if (event) {
        event->accept();
    }
    closeDeviceAndSaveSettings(true);
}

void MainWindow::onRequestRestartOperation()
{
    emit shutDownRunGuard();
    onExitGUIHandler();
    QCoreApplication::quit();
    if (m_applicationExecutableName.isEmpty()) {
        qFatal("Application executable name could not be obtained!");
    }
    qInfo() << "Restarting the app...";
    if (!QProcess::startDetached(
            QCoreApplication::applicationDirPath() + "/" + m_applicationExecutableName, {})) {
        qWarning() << "Could not re-launch the application.";
    }
}

// ---- device connection -------------------------------------------------------------------

QSerialPortInfo MainWindow::findSerialPortWithProductIdentifier(int productId) const
{
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports) {
        if (info.productIdentifier() == productId) {
            return info;
        }
    }
    return {};
}

QSerialPortInfo MainWindow::findAvailablePort() const
{
    return findSerialPortWithProductIdentifier(kolix::platform::kDeviceProductId);
}

QSerialPortInfo MainWindow::findSerialPortWithName(const QString& name) const
{
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports) {
        if (info.portName() == name) {
            return info;
        }
    }
    return {};
}

void MainWindow::onConnectToDeviceButtonClicked(int mode)
{
    qDebug() << "New GUI connection: " << mode;
    if (mode == DownloadMode || mode == UploadMode) {
        on_connect_comboBox_currentIndexChanged(mode);
    }
}

void MainWindow::on_connect_comboBox_currentIndexChanged(int index)
{
    if (index != DownloadMode && index != UploadMode) {
        return;
    }
    // The platform layer finds the adapter by product id, or the port KOLIX_PORT names.
    const auto port = kolix::platform::findDevicePort(kolix::platform::kDeviceProductId);
    if (!port) {
        emit showWarningMessage(tr("Warning"),
                                tr("Please first plug a measurement device\n to your computer."));
        return;
    }
    emit set_serial_port(kBaudRate, port->portName);
    comPortNumber = kolix::platform::comPortNumberOf(port->portName);
    ftdiSerialNumber = port->serialNumber;
    m_devicePortPath = port->systemPath;

    emit serial_reset_buffer();
    // The reader sets the adapter's latency timer to 1 ms on every open, re-opens included.
    emit serial_open();
    // What the device owed from the last connection is settled by this one.
    m_owedConfiguration.connected();
    m_owedTimer->stop();
    m_portLossesAnswered = 0;
    // A port that cannot be opened will not answer either: say so now rather than after the
    // configuration waits, which are for a device that is open but silent.
    if (const QString why = m_serialPort->openError(); !why.isEmpty()) {
        const QString name = port->systemPath.isEmpty() ? port->portName : port->systemPath;
        qWarning().noquote() << "GUI: port" << name << "could not be opened -" << why;
        QString text = tr("The device port %1 could not be opened:\n%2").arg(name, why);
        // The system's text alone does not tell the user what to do about a refused port.
        if (m_serialPort->openErrorKind() == QSerialPort::PermissionError) {
            if (const QString group = kolix::platform::portAccessGroup(name); !group.isEmpty()) {
                text += QStringLiteral("\n\n") +
                        tr("Your user account may not use this port: on Linux it must belong "
                           "to the group that owns the serial device (dialout on Debian; here "
                           "\"%1\"). Add it, for example with\n    sudo usermod -aG %1 $USER\n"
                           "then log out and log in again.")
                            .arg(group);
            } else if (const QString node = kolix::platform::deviceNodePath(name);
                       !node.isEmpty()) {
                // Joining the node's group would not help, or would give far more than a port.
                text += QStringLiteral("\n\n") +
                        tr("Your user account may not use this port. Ask the administrator of "
                           "this computer for read and write access to %1.")
                            .arg(node);
            }
        }
        emit showWarningMessage(tr("Warning"), text);
        return;
    }

    if (index == DownloadMode) {
        requestConfigurationHandshake();
        armConfigurationSession(SessionPurpose::Download);
        set_isPlottingActive(true);
    } else {
        sendConfigurationUpload();
        armConfigurationSession(SessionPurpose::Upload);
        linkUsed = true;
        set_isPlottingActive(true);
        emit serial_port_connectable();
    }

    emit toggleWidgetInteraction(false, tr("Connecting to device..."));
}

// The settings' block goes to the device, which is then asked for it back.
void MainWindow::sendConfigurationUpload()
{
    sendCommandToDevice_StopCommunication();
    blockingPause(timing::kUploadAfterStopMs);
    setDeviceModeToSettingsMode();
    emit serial_frekans(kConfigurationBlockSize);
    send_configuration();
    sendCommandToDevice_RequestConfigurationFromDevice();
}

void MainWindow::disconnectFromDevice()
{
    // A setting the user just changed, or a block on its way, reaches the device before it is
    // stopped: the Disconnect is no reason to lose it.
    m_serialPort->drainQueueFor(scaledMs(timing::kDisconnectDrainMs));
    stopStreamingAtOnce();
    closeLink(tr("the device was disconnected."));
}

// The link closes and stays closed until the user connects again; a recording ends, and the
// user hears why at once.
void MainWindow::closeLink(const QString& why)
{
    m_isConnectedTimer->stop();
    setStreamSilent(false);
    setFrequency(kConfigurationBlockSize);
    emit serial_frekans(frequency);
    emit serial_reset_buffer();
    emit serial_close();
    set_isDeviceConnected(false);
    endRecordingWithNotice(why);
    m_owedTimer->stop();
    tellOwedConfiguration(m_owedConfiguration.linkClosed());
}

MainWindow::WriteMarks::WriteMarks(serial_port* link, quint8 marks) : m_link(link)
{
    m_link->setWriteMarks(marks);
}

MainWindow::WriteMarks::~WriteMarks()
{
    m_link->setWriteMarks(0);
}

bool MainWindow::linkCanSend() const
{
    return m_serialPort->isPortOpen() && m_serialPort->isConnectEnabled();
}

void MainWindow::onMarkedWritesLost(quint8 causes, qint64 lastWrite)
{
    // Queued while no device was connected: the next connection settles it, by a download or
    // an upload.
    if (!m_serialPort->isConnectEnabled())
        return;
    const OwedDecision owed = m_owedConfiguration.writesLost(causes, lastWrite);
    if (!m_owedConfiguration.owed())
        return;
    if (owed.step == OwedStep::StartWait)
        qWarning() << "GUI: configuration frames did not reach the device (causes" << owed.causes
                   << ") - the device may still hold its earlier configuration";
    // Dropped with the queue of a link that is up (a reset, another import): the block goes
    // again behind whatever was queued since. Lost with the port: once the link is back.
    if (linkCanSend() && !m_serialPort->isReconnecting()) {
        m_owedTimer->stop();
        queueOwedSend(false);
        return;
    }
    if (!m_owedTimer->isActive())
        m_owedTimer->start(waitForReopenMs());
}

void MainWindow::onMarkedWritesDelivered(quint8 marks, qint64 lastWrite)
{
    if (!(marks & owed_cause::kWholeBlock))
        return;
    const bool wasOwed = m_owedConfiguration.owed();
    const OwedDecision settled = m_owedConfiguration.blockDelivered(lastWrite);
    if (wasOwed && !m_owedConfiguration.owed()) {
        m_owedTimer->stop();
        qInfo() << "GUI: the configuration block reached the device - nothing owed any more";
    }
    tellOwedConfiguration(settled);
}

// The whole block, built from the settings as they are now: it carries every setting, so it
// covers a lost single command as well.
void MainWindow::queueOwedSend(bool evenIfNothingOwed)
{
    m_owedSendAlways = m_owedSendAlways || evenIfNothingOwed;
    if (m_owedSendQueued)
        return;
    m_owedSendQueued = true;
    // Not from within the link's own step or the reset that reported the loss.
    QMetaObject::invokeMethod(this, &MainWindow::sendOwedConfigurationAgain, Qt::QueuedConnection);
}

void MainWindow::settleOwedConfiguration()
{
    m_owedConfiguration.connected();
    m_owedTimer->stop();
}

void MainWindow::sendOwedConfigurationAgain()
{
    const bool always = m_owedSendAlways;
    m_owedSendQueued = false;
    m_owedSendAlways = false;
    // A transfer under way sends or reads its own block; what is owed after it goes then.
    if (!linkCanSend() || m_session.awaitingConfiguration())
        return;
    if (!always && !m_owedConfiguration.owed())
        return;
    // A whole block queued since the loss (an import's) covers it already.
    if (m_owedConfiguration.owed() &&
        m_serialPort->lastPendingMarkedWrite(owed_cause::kWholeBlock) >
            m_owedConfiguration.lastLostWrite())
        return;
    const quint8 causes = m_owedConfiguration.causes();
    qWarning() << "GUI: configuration sent to the device again (causes" << causes << ")";
    sendConfigurationIntoStream(owed_cause::kWholeBlock | causes);
}

void MainWindow::sendConfigurationIntoStream(quint8 marks)
{
    // Between a configuration session and the stream the link runs at no rate of the table:
    // the stream it restarts then runs at the idle rate.
    const quint8 code = rateCodeForFrequency(frequency);
    m_blockRateIndex = rateForIndex(code) == frequency ? code : kIdleRateIndex;
    const WriteMarks marked(m_serialPort, marks);
    send_configuration();
    m_blockRateIndex = -1;
}

// Told, but still owed: should the link come back after all, the block goes then.
void MainWindow::owedConfigurationWaitRanOut()
{
    tellOwedConfiguration(m_owedConfiguration.waitRanOut());
}

void MainWindow::tellOwedConfiguration(const OwedDecision& decision)
{
    if (decision.step == OwedStep::TellDelivered) {
        qInfo() << "GUI: the configuration told lost has reached the device after all - the "
                   "user is told";
        emit showWarningMessage(
            tr("Warning"),
            tr("The connection to the device is back, and the configuration the program shows "
               "has now reached the device."));
        return;
    }
    if (decision.step != OwedStep::Tell)
        return;
    qWarning() << "GUI: configuration frames lost with the port were not sent again (causes"
               << decision.causes << ") - the user is told";
    if (decision.causes & owed_cause::kImport) {
        emit showWarningMessage(
            tr("Warning"),
            tr("The connection to the device was lost before the imported configuration had "
               "reached it. The device may still hold the configuration it had before the "
               "import.\n\nConnect again with \"Upload to device\" to send it the "
               "configuration the program shows."));
        return;
    }
    emit showWarningMessage(
        tr("Warning"),
        tr("The connection to the device was lost before a changed setting had reached it. The "
           "device may still hold the configuration it had before the change.\n\nConnect again "
           "with \"Upload to device\" to send it the configuration the program shows."));
}

// The settings the configuration block carries: a page changes them on the device with a
// command of its own, which a gone port never takes.
void MainWindow::watchDeviceSettings()
{
    static const char* const kDeviceSettingPrefixes[] = {
        "ain_",         "rtd_type_",        "bridge_type_", "strain_type_",
        "tare_status_", "digital_filter_",  "an_in",        "xmin_range_",
        "xmax_range_",  "ymin_range_",      "ymax_range_",  "gauge_",
        "traverse_",    "resistor_",        "sensor_V",     "enable_10V",
        "freq_sel",     "significant_digit"};
    const QMetaObject* meta = m_settingsManager->metaObject();
    const QMetaMethod slot =
        metaObject()->method(metaObject()->indexOfSlot("onDeviceSettingChanged()"));
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QByteArray name = property.name();
        const bool device =
            std::any_of(std::begin(kDeviceSettingPrefixes), std::end(kDeviceSettingPrefixes),
                        [&](const char* prefix) { return name.startsWith(prefix); });
        if (device && property.hasNotifySignal())
            connect(m_settingsManager, property.notifySignal(), this, slot);
    }
}

void MainWindow::onDeviceSettingChanged()
{
    if (!m_serialPort->isConnectEnabled() || m_serialPort->isPortOpen() ||
        !m_serialPort->isReconnecting())
        return;
    onMarkedWritesLost(owed_cause::kChange, m_serialPort->lastMarkedWrite());
}

void MainWindow::is_connected_timer_timeout()
{
    const double scale = kolix::platform::timeScale();
    const int seconds = qRound(m_isConnectedTimer->interval() / (scale > 0 ? scale : 1.0) / 1000.0);
    qWarning() << "GUI: is_connected_timer_timeout - no data for" << seconds
               << "s, recovery in progress";
    if (m_serialPort->isCalibrationMode()) {
        m_isConnectedTimer->stop();
        return;
    }
    if (m_serialPort->isPortOpen()) {
        setStreamSilent(true);
        m_isConnectedTimer->start();
        return;
    }
    set_isDeviceConnected(false);
    // While the link is getting the device back the recording waits for the stream to return.
    if (m_serialPort->isReconnecting()) {
        m_isConnectedTimer->start();
        return;
    }
    closeLink(tr("the connection to the device was lost."));
}

void MainWindow::on_start_pushbutton_clicked()
{
    m_startDateTime = QDateTime::currentDateTime();
    m_zaman = m_startDateTime.toMSecsSinceEpoch() / 1000.0;
    rearmMeasurementTimebase();
    m_rateRestoreSent = false;
    emit measurementStarted();
    set_shouldRefreshPlot(true);
    m_pauseTimer->start(scaledMs(timing::kMeasuringDelayMs));

    const int rateIndex = m_settingsManager->freq_sel();
    if (const quint16 rate = rateForIndex(rateIndex); rate != 0) {
        setFrequency(rate);
    }
    emit serial_frekans(frequency);
    switchStreamingRate(static_cast<quint8>(rateIndex));

    encoderEnabled = m_settingsManager->encoder_enable();
    markStatisticsForReset();
}

void MainWindow::on_stop_pushbutton_clicked()
{
    if (m_isRecordingInProgress) {
        endRecordingWithNotice(tr("the measurement was stopped (the measurement page was left)."));
    }
    useIdleRate();
    switchStreamingRate(kIdleRateIndex);

    measuring = false;
    m_pauseTimer->stop();
}

void MainWindow::blockingPause(int ms)
{
    QThread::msleep(static_cast<unsigned long>(scaledMs(ms)));
}
