/*
 * Gives the post-processing page the controller's settings, its Documents address and the graph
 * folder as a file URL.
 */
#include "postprocessingvm.h"

#include "controller/mainwindow.h"
#include "viewmodels/local_path.h"

#include <QDebug>

// Only the controller's address is kept, so the controller must outlive this view model.
PostProcessingVM::PostProcessingVM(MainWindow& controller) : m_controller(&controller) {}

PostProcessingVM::~PostProcessingVM()
{
    qInfo() << "DTOR --> PostProcessingVM, COMPLETED";
}

SettingsManager* PostProcessingVM::settingsManager() const
{
    return m_controller->getSettingsManager();
}

QString PostProcessingVM::getDocumentAddress() const
{
    return m_controller->getDocumentAddress();
}

QString PostProcessingVM::getGraphFolderPath() const
{
    return kolix::viewmodels::programFolderUrl(m_controller->getDocumentAddress(),
                                               kolix::platform::ProgramFolder::Graph);
}
