/*
 * Forwards the recording page's settings request to the controller, which this object points to
 * but never deletes.
 */
#include "recordingvm.h"

#include "controller/mainwindow.h"

#include <QDebug>

RecordingVM::RecordingVM(MainWindow& controller) : m_controller(&controller) {}

RecordingVM::~RecordingVM()
{
    qDebug() << "RecordingVM DTOR!";
}

SettingsManager* RecordingVM::settingsManager() const
{
    return m_controller->getSettingsManager();
}
