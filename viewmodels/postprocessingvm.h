#pragma once

#include "settings/settingsmanager.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class MainWindow;

// The post-processing page reads recordings on its own; it only needs the settings and the
// Documents folder from the controller.
class PostProcessingVM : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Do not create PostProcessingVM in QML, use AppVMProvider instead.")

public:
    explicit PostProcessingVM(MainWindow& controller);
    ~PostProcessingVM() override;

    Q_INVOKABLE SettingsManager* settingsManager() const;
    Q_INVOKABLE QString getDocumentAddress() const;
    // The graph export dialog's start folder, as a file URL text.
    Q_INVOKABLE QString getGraphFolderPath() const;

private:
    MainWindow* m_controller;
};
