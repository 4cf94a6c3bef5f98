// Configuration export and import (settings ini files at a path the user picks).
#include "controller/mainwindow.h"
#include "settings/settings_table.h"
#include "settings/settingsmanager.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString kSchemaKey = QStringLiteral("meta/config_schema");
constexpr int kSchemaVersion = 1;

// Whether a file can be created or replaced at the path.
bool isWritableTarget(const QString& path)
{
    const QFileInfo target(path);
    if (target.exists()) {
        return target.isFile() && target.isWritable();
    }
    const QFileInfo folder(target.absolutePath());
    return folder.isDir() && folder.isWritable();
}

// Whether the store holds every key an export writes: a copy cut short anywhere is refused
// rather than filling the settings it lost with defaults.
bool holdsEveryExportedKey(const QSettings& store)
{
    for (const kolix::settings::SettingDescriptor& setting : kolix::settings::settingsTable()) {
        const QString key = kolix::settings::groupName(setting.group) + QLatin1Char('/') +
                            QLatin1String(setting.key);
        if (!store.contains(key))
            return false;
    }
    return true;
}

} // namespace

void MainWindow::saveConfigurationToFile(const QString& aFileName)
{
    // An empty path would write a hidden ".ini" into the working directory.
    if (aFileName.isEmpty()) {
        qWarning() << "GUI: config export REJECTED - no file name given";
        emit showWarningMessage(tr("Warning"),
                                tr("The configuration could not be saved: no file name was "
                                   "given."));
        return;
    }
    QString path = aFileName;
    if (!path.endsWith(QLatin1String(".ini"), Qt::CaseSensitive)) {
        path += QLatin1String(".ini");
    }

    bool written = isWritableTarget(path);
    if (written) {
        m_settingsManager->saveSettings(path, QSettings::IniFormat);
        // The store reports no error of its own; read the stamp back to be sure it landed.
        QSettings check(path, QSettings::IniFormat);
        written = check.status() == QSettings::NoError &&
                  check.value(kSchemaKey).toInt() == kSchemaVersion;
    }
    if (!written) {
        qWarning() << "GUI: config export FAILED - file could not be written:" << path;
        emit showWarningMessage(tr("Warning"),
                                tr("The configuration could not be saved to %1.\nPlease check "
                                   "the folder and try again.")
                                    .arg(QDir::toNativeSeparators(path)));
    }
}

void MainWindow::loadConfigurationFromFile_newGUI(const QString& aFileName)
{
    if (!QFileInfo::exists(aFileName)) {
        return;
    }
    // The settings class reads a file whole: look at its size before handing it over.
    const QFileInfo picked(aFileName);
    if (!picked.isFile() || picked.size() > kolix::settings::kMaxSettingsFileBytes) {
        qWarning() << "GUI: config import REJECTED - not a file of a configuration's size:"
                   << aFileName;
        emit showWarningMessage(
            tr("Warning"),
            tr("%1 is not a configuration export: a configuration file is a regular file of at "
               "most %2 bytes. Import cancelled; nothing was changed.")
                .arg(QDir::toNativeSeparators(aFileName))
                .arg(kolix::settings::kMaxSettingsFileBytes));
        return;
    }
    {
        QSettings store(aFileName, QSettings::IniFormat);
        if (!store.contains(kSchemaKey)) {
            qWarning() << "GUI: config import REJECTED - schema stamp missing:" << aFileName;
            emit showWarningMessage(
                tr("Warning"),
                tr("The selected file is not an KOLIX-9RX configuration export (schema stamp "
                   "missing). Import cancelled; nothing was changed."));
            return;
        }
        const int schema = store.value(kSchemaKey).toInt();
        if (schema > kSchemaVersion) {
            qWarning() << "GUI: config import REJECTED - newer schema" << schema << ":"
                       << aFileName;
            emit showWarningMessage(
                tr("Warning"), tr("The configuration file was created by a newer software "
                                  "version (schema %1). Import cancelled; nothing was changed.")
                                   .arg(schema));
            return;
        }
        if (!holdsEveryExportedKey(store)) {
            qWarning() << "GUI: config import REJECTED - file truncated/incomplete:" << aFileName;
            emit showWarningMessage(
                tr("Warning"),
                tr("The configuration file is incomplete (missing keys - possibly a truncated "
                   "copy). Import cancelled; nothing was changed."));
            return;
        }
    }
    qInfo() << "GUI: config import validated (schema OK) -" << aFileName;
    // The loader holds every value to the range the settings allow, so an imported file
    // cannot put an out-of-range code into the block sent below.
    m_settingsManager->loadSettings(aFileName);
    if (isDeviceConnected()) {
        emit serial_reset_buffer();
        send_configuration();
    }
}
