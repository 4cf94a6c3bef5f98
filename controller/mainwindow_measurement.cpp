// Received chunks, the measurement data path and the CSV recording.
#include "controller/mainwindow.h"

#include <QTextStream>
#include <QTimer>

void MainWindow::read_from_uart(quint64 buffer_length, quint16 data_length, QByteArray data_in)
{
    Q_UNUSED(buffer_length);
    set_isDeviceConnected(true);
    if (awaitingConfiguration && data_length == kolix::controller::kConfigurationBlockSize) {
        processConfigurationData(data_in);
        m_isConnectedTimer->start();
        return;
    }
    processMeasurementData(data_in);
    m_isConnectedTimer->start();
}

void MainWindow::processMeasurementData(const QByteArray& data)
{
    Q_UNUSED(data);
}

void MainWindow::clearDataInGraphs(const QByteArray& data, uchar& textboxUpdateTimer)
{
    Q_UNUSED(data);
    Q_UNUSED(textboxUpdateTimer);
}

void MainWindow::addDataToGraphs(const QByteArray& data, uchar& textboxUpdateTimer)
{
    Q_UNUSED(data);
    Q_UNUSED(textboxUpdateTimer);
}

void MainWindow::onSaveFilePushButtonClicked(QString aNotesText)
{
    Q_UNUSED(aNotesText);
    set_shouldRefreshPlot(true);
}

void MainWindow::onStopSavePushButtonClicked()
{
    setIsRecordingInProgress(false);
    m_saveTimer->stop();
    closeRecordingFile();
}

void MainWindow::writeCsvHeader(QTextStream& output, QString aNotesText)
{
    Q_UNUSED(output);
    Q_UNUSED(aNotesText);
}

void MainWindow::save_timer_timeout() {}

void MainWindow::on_reset_statistic_toolButton_clicked()
{
    markStatisticsForReset();
}

void MainWindow::rearmMeasurementTimebase() {}

void MainWindow::markStatisticsForReset()
{
    m_statResetPending = true;
}

void MainWindow::closeRecordingFile()
{
    m_recordingFile.close();
}
