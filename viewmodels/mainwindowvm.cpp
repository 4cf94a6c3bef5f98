/*
 * Forwards the main window's QML calls to the controller and relays its signals. It also tracks
 * whether this window has switched on the measurement stream or the calibration mode, so page
 * changes send each start or stop once. Opening a recording runs in stages on one shared QFile: an
 * open with size limits, a channel pre-scan, then a head check from the file's start. The file
 * stays open until handleChannelSelectionResult answers the dialog, and an open request while it
 * is still open is ignored.
 */
#include "mainwindowvm.h"

#include "controller/mainwindow.h"
#include "plot/recording_open.h"
#include "settings/settingsmanager.h"
#include "viewmodels/csv_prescan.h"
#include "viewmodels/local_path.h"
#include "viewmodels/recording_check.h"

#include <QDebug>
#include <QFileInfo>
#include <QUrl>

// Most controller signals are passed on unchanged; only the connection change goes through
// onControllerConnectionChanged, which clears the backend flags before notifying.
MainWindowVM::MainWindowVM(MainWindow& controller) : m_controller(&controller)
{
    connect(m_controller, &MainWindow::toggleWidgetInteraction, this,
            &MainWindowVM::toggleWidgetInteraction);
    connect(m_controller, &MainWindow::showWarningMessage, this, &MainWindowVM::showWarningMessage);
    connect(m_controller, &MainWindow::configurationProcessingCompleted, this,
            &MainWindowVM::configurationProcessingCompleted);
    connect(m_controller, &MainWindow::isDeviceConnectedChanged, this,
            &MainWindowVM::onControllerConnectionChanged);
    connect(m_controller, &MainWindow::isReconnectingChanged, this,
            &MainWindowVM::isReconnectingChanged);
    // The texts follow the language setting whoever changes it: the settings page or an
    // imported configuration.
    connect(m_controller->getSettingsManager(), &SettingsManager::appLanguageChanged, this,
            [this] { m_controller->onRequestToChangeLanguage(); });
    qInfo() << "CTOR --> MainWindowVM, COMPLETED";
}

MainWindowVM::~MainWindowVM()
{
    qInfo() << "DTOR --> MainWindowVM, COMPLETED";
}

bool MainWindowVM::isDeviceConnected() const
{
    return m_controller->isDeviceConnected();
}

void MainWindowVM::set_isDeviceConnected(bool value)
{
    // Only a real change reaches the controller and emits, so writing back the value just read
    // emits nothing.
    if (value == m_controller->isDeviceConnected()) {
        return;
    }
    m_controller->set_isDeviceConnected(value);
    emit isDeviceConnectedChanged();
}

bool MainWindowVM::isReconnecting() const
{
    return m_controller->isReconnecting();
}

void MainWindowVM::onControllerConnectionChanged()
{
    // A lost device has stopped streaming on its own and left its calibration menu; the next
    // visit to (or re-enable of) the measurement or calibration page must switch it on again.
    if (!m_controller->isDeviceConnected()) {
        m_measurementBackendActive = false;
        m_calibrationBackendActive = false;
    }
    emit isDeviceConnectedChanged();
}

SettingsManager* MainWindowVM::settingsManager() const
{
    return m_controller->getSettingsManager();
}

void MainWindowVM::connectToDevice(int index)
{
    m_controller->onConnectToDeviceButtonClicked(index);
}

void MainWindowVM::disconnectFromDevice()
{
    m_controller->disconnectFromDevice();
    // Only the measurement flag is cleared here; the calibration flag is left to
    // onControllerConnectionChanged, which clears both once the controller reports no connection.
    m_measurementBackendActive = false;
}

QString MainWindowVM::getDocumentAddress() const
{
    return m_controller->getDocumentAddress();
}

QString MainWindowVM::getConfigurationFolderPath() const
{
    // The folder is built below the controller's Documents address and handed over as a "file:"
    // URL text for a dialog's start folder.
    return kolix::viewmodels::programFolderUrl(m_controller->getDocumentAddress(),
                                               kolix::platform::ProgramFolder::Configuration);
}

QString MainWindowVM::getDataFolderPath() const
{
    return kolix::viewmodels::programFolderUrl(m_controller->getDocumentAddress(),
                                               kolix::platform::ProgramFolder::Data);
}

void MainWindowVM::saveConfiguration(QString aUrlString)
{
    // A text that is not a local-file URL gives an empty path, which the controller receives as it
    // is.
    m_controller->saveConfigurationToFile(QUrl(aUrlString).toLocalFile());
}

void MainWindowVM::loadConfiguration(QString aUrlString)
{
    m_controller->loadConfigurationFromFile_newGUI(QUrl(aUrlString).toLocalFile());
}

void MainWindowVM::openCSVFile(QString aUrlString)
{
    const QString path = QUrl(aUrlString).toLocalFile();
    // An empty path means the text was not a local-file URL; a file still open means the previous
    // channel selection is unanswered, so this call is ignored.
    if (path.isEmpty() || m_csvFile.isOpen()) {
        return;
    }
    // A file that is no recording is refused before the channel selection, so that what the
    // post-processing page shows stays as it was. Only a regular file is opened at all, and the
    // size and line limits come before the rest, so that an oversized file is never read
    // further.
    QString refusal = kolix::plot::openRecording(m_csvFile, path, QIODevice::Text);
    // Stays default when an earlier stage refused; its names and flags are only read when every
    // stage passed.
    kolix::viewmodels::CsvChannelScan scan;
    if (refusal.isEmpty()) {
        scan = kolix::viewmodels::scanCsvChannels(m_csvFile, path);
        refusal = scan.error;
    }
    if (refusal.isEmpty()) {
        // The pre-scan has read ahead, so the head check rewinds first; a failed seek is reported
        // as a non-text file.
        refusal = recordingProblemText(path, m_csvFile.seek(0)
                                                 ? kolix::viewmodels::checkRecordingHead(m_csvFile)
                                                 : kolix::viewmodels::RecordingProblem::NotText);
    }
    if (!refusal.isEmpty()) {
        // Closing here keeps m_csvFile open only while a selection is pending, so the next open
        // request is not ignored.
        m_csvFile.close();
        qWarning().noquote() << "Recording not opened:" << refusal;
        emit showWarningMessage(tr("Warning"), refusal);
        return;
    }
    m_csvPath = path;
    m_channelNames = scan.names;
    // present[0] to present[3] tell which of the four analog channels the file holds; the encoder
    // flag is sent as false.
    emit requestForChannelSelectionDialog(scan.present[0], scan.present[1], scan.present[2],
                                          scan.present[3], false);
}

QString MainWindowVM::recordingProblemText(const QString& path,
                                           kolix::viewmodels::RecordingProblem problem) const
{
    using kolix::viewmodels::RecordingProblem;
    QString reason;
    // Utf16 takes its complete text from the recording refusal rules; every other problem fills
    // one sentence with the file name, e.g. "The file a.csv holds no recording: the file is
    // empty."
    switch (problem) {
    case RecordingProblem::None:
        return {};
    case RecordingProblem::Utf16:
        return kolix::plot::RecordingRefusal::utf16(path);
    case RecordingProblem::Empty:
        reason = tr("the file is empty.");
        break;
    case RecordingProblem::NotText:
        reason = tr("it is not a text file.");
        break;
    case RecordingProblem::NoColumnHeader:
        reason = tr("its fourth line holds no column titles (time, sample and four channels).");
        break;
    }
    return tr("The file %1 holds no recording: %2").arg(QFileInfo(path).fileName(), reason);
}

void MainWindowVM::setSelectedChannels(bool isAnalog1Selected, bool isAnalog2Selected,
                                       bool isAnalog3Selected, bool isAnalog4Selected,
                                       bool isEncoderSelected)
{
    // Stored until the dialog is answered; handleChannelSelectionResult then passes the analog
    // choices on.
    m_analogSelected = {isAnalog1Selected, isAnalog2Selected, isAnalog3Selected, isAnalog4Selected};
    m_encoderSelected = isEncoderSelected;
}

void MainWindowVM::handleChannelSelectionResult(bool isAccepted)
{
    // The path is copied before closing; the file is closed on either answer, and the
    // post-processing page gets only the path.
    const QString path = m_csvPath;
    m_csvFile.close();
    if (!isAccepted) {
        return;
    }
    // The screen request comes first, then the path with the pre-scanned channel names and the
    // four analog choices.
    emit requestToShowPostProcessingScreen();
    qInfo() << "Passing csv file info to mainwindow.qml";
    emit csvFileReadyToBeProcessed(path, m_channelNames[0], m_channelNames[1], m_channelNames[2],
                                   m_channelNames[3], m_analogSelected[0], m_analogSelected[1],
                                   m_analogSelected[2], m_analogSelected[3]);
}

void MainWindowVM::toggleMeasurementBackend(bool isMeasurementPageOn)
{
    // While the link gets the device back, the measurement and its recording go on: leaving the
    // page still ends them, and the link restarts the stream at the rate then in force.
    if (!m_controller->isDeviceConnected() && !m_controller->isReconnecting()) {
        return;
    }
    // The flag makes repeat calls for the same page state do nothing, so each page visit starts
    // the stream at most once.
    if (isMeasurementPageOn) {
        if (m_measurementBackendActive) {
            return;
        }
        qInfo() << "Activating device backend for --> Measurement";
        m_controller->on_start_pushbutton_clicked();
        m_measurementBackendActive = true;
        return;
    }
    // The controller is asked too: a recording keeps its backend running even when this
    // window did not start it.
    if (!m_measurementBackendActive && !m_controller->isMeasurementBackendActive()) {
        return;
    }
    qInfo() << "Deactivating device backend for --> Measurement";
    m_controller->on_stop_pushbutton_clicked();
    m_measurementBackendActive = false;
}

void MainWindowVM::toggleCalibrationBackend(bool isCalibrationPageOn)
{
    // Unlike the measurement, calibration is not entered or left during a reconnect;
    // onControllerConnectionChanged has already cleared the flag for a lost device.
    if (!m_controller->isDeviceConnected()) {
        return;
    }
    // Only a page state that differs from the flag calls the controller: e.g. two "on" calls in a
    // row send one start and nothing for the second.
    if (isCalibrationPageOn && !m_calibrationBackendActive) {
        qInfo() << "Activating device backend for --> Calibration";
        m_controller->on_calibration_pushButton_clicked();
        m_calibrationBackendActive = true;
    } else if (!isCalibrationPageOn && m_calibrationBackendActive) {
        qInfo() << "Deactivating device backend for --> Calibration";
        m_controller->on_back_pushButton_clicked();
        m_calibrationBackendActive = false;
    }
}

QString MainWindowVM::getGUIVersion() const
{
    return m_controller->getGUIVersion();
}

void MainWindowVM::initiateClosing()
{
    qInfo() << "Passing close request to mainWindow...";
    m_controller->onExitGUIHandler();
    m_controller->finalizeClosing();
}
