// Configuration export and import (settings ini files at a path the user picks), and what the
// user is told about the working settings file.
#include "controller/mainwindow.h"
#include "maintenance/user_notice.h"
#include "settings/settings_file_check.h"
#include "settings/settings_table.h"
#include "settings/settingsmanager.h"
#include "settings/stored_value.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

namespace {

using kolix::settings::kSchemaKey;
using kolix::settings::kSchemaVersion;

// What a setting's value must read as, in the words of the message that refuses it.
QString expectedValueText(const kolix::settings::Expected& expected)
{
    using kolix::settings::ValueShape;
    switch (expected.shape) {
    case ValueShape::WholeNumber:
        return QCoreApplication::translate("MainWindow", "a whole number");
    case ValueShape::Code:
        return QCoreApplication::translate("MainWindow", "a whole number from %1 to %2")
            .arg(expected.codes.lowest)
            .arg(expected.codes.highest);
    case ValueShape::TrueOrFalse:
        return QCoreApplication::translate("MainWindow", "true or false");
    case ValueShape::Number:
        return QCoreApplication::translate("MainWindow", "a number the device can take");
    case ValueShape::Text:
        return QCoreApplication::translate("MainWindow", "a single text");
    }
    return {};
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

    // The settings class merges into an existing file, reading it first: a file it must not
    // read is not written into either.
    const kolix::settings::SettingsFileCheck existing = kolix::settings::checkSettingsFile(path);
    bool written = existing.readable() && kolix::settings::canWriteSettingsFile(
                                              path, kolix::settings::MissingFolders::Refused);
    if (written) {
        written = m_settingsManager->saveSettings(path, QSettings::IniFormat);
        // Read the stamp back to be sure it landed.
        QSettings check(path, QSettings::IniFormat);
        written = written && check.status() == QSettings::NoError &&
                  check.value(kSchemaKey).toInt() == kSchemaVersion;
    }
    if (!written) {
        if (existing.readable())
            qWarning() << "GUI: config export FAILED - file could not be written:" << path;
        else
            qWarning().noquote() << "GUI: config export FAILED -" << path << existing.logText();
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
    // A running recording keeps the columns, header and values it began with: an import would
    // change what the later rows hold under the same header.
    if (m_isRecordingInProgress) {
        qWarning() << "GUI: config import REJECTED - recording in progress:" << aFileName;
        emit showWarningMessage(tr("Warning"),
                                tr("A recording is running. Stop the recording before loading a "
                                   "configuration. Import cancelled; nothing was changed."));
        return;
    }
    // The settings class reads a file whole and decodes its binary values without a depth
    // limit: look at the file before handing it over.
    using Verdict = kolix::settings::SettingsFileCheck::Verdict;
    const kolix::settings::SettingsFileCheck picked = kolix::settings::checkSettingsFile(aFileName);
    if (picked.verdict == Verdict::LongBinaryValue) {
        qWarning() << "GUI: config import REJECTED - binary data:" << aFileName
                   << qPrintable(picked.logText());
        emit showWarningMessage(tr("Warning"),
                                tr("%1 is not a configuration export: it holds binary data, which "
                                   "a configuration file never does. Import cancelled; nothing "
                                   "was changed.")
                                    .arg(QDir::toNativeSeparators(aFileName)));
        return;
    }
    if (!picked.readable()) {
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
        if (!kolix::settings::holdsEverySetting(store)) {
            qWarning() << "GUI: config import REJECTED - file truncated/incomplete:" << aFileName;
            emit showWarningMessage(
                tr("Warning"),
                tr("The configuration file is incomplete (missing keys - possibly a truncated "
                   "copy). Import cancelled; nothing was changed."));
            return;
        }
        // A value that does not read as its setting's (a word for a rate, a list for a number,
        // a code beyond its list) would otherwise reach the device as 0 or as a code it does
        // not know.
        if (const auto value = kolix::settings::firstUnreadableValue(store)) {
            qWarning() << "GUI: config import REJECTED - unreadable value:"
                       << qUtf8Printable(value->key + QLatin1Char('=') + value->shown) << "is not"
                       << qUtf8Printable(kolix::settings::expectedLogText(value->expected)) << ":"
                       << aFileName;
            emit showWarningMessage(
                tr("Warning"),
                tr("The setting %1 in the configuration file holds \"%2\", which is not %3. "
                   "Import cancelled; nothing was changed.")
                    .arg(value->key, value->shown, expectedValueText(value->expected)));
            return;
        }
    }
    qInfo() << "GUI: config import validated (schema OK) -" << aFileName;
    // Every value has read as its setting's, codes within their lists, so the block sent
    // below carries no code the device does not know.
    m_settingsManager->loadSettings(aFileName);
    // A link that is getting the device back takes the block too: a port that is gone drops
    // it and reports it, so that it goes once the link is back, or the user is told.
    if (isDeviceConnected() || isReconnecting()) {
        emit serial_reset_buffer();
        using namespace kolix::controller::owed_cause;
        sendConfigurationIntoStream(kImport | kWholeBlock);
    }
}

// Told once the window is there to show it, in the language the user chose.
void MainWindow::tellAboutWorkingFileProblem()
{
    using Kind = SettingsManager::WorkingFileProblem::Kind;
    const SettingsManager::WorkingFileProblem problem = m_settingsManager->workingFileProblem();
    if (problem.kind == Kind::None)
        return;
    QTimer::singleShot(0, this, [this, problem] {
        const QString path = QDir::toNativeSeparators(problem.path);
        const QString keptAs = QFileInfo(problem.keptAs).fileName();
        QStringList lines;
        switch (problem.kind) {
        case Kind::None:
            return;
        case Kind::Unreadable:
            lines << tr("The settings file could not be read:\n%1\nThe program starts with its "
                        "default settings; the file was moved beside it as %2.")
                         .arg(path, keptAs);
            break;
        case Kind::Damaged:
            lines << tr("The settings file was damaged:\n%1").arg(path);
            if (problem.settingsMissing)
                lines << tr("The settings missing from it were reset to their defaults.");
            break;
        case Kind::NotWritable:
            lines << tr("The settings cannot be saved: the program cannot write the settings "
                        "file\n%1\nChanges made while the program runs are lost when it closes.")
                         .arg(path);
            break;
        }
        if (!problem.unreadableSettings.isEmpty())
            lines << tr("These settings held values that could not be read and were reset to "
                        "their defaults: %1.")
                         .arg(problem.unreadableSettings.join(QLatin1String(", ")));
        if (problem.kind == Kind::Damaged && !keptAs.isEmpty())
            lines << tr("A copy of the damaged file was kept beside it as %1.").arg(keptAs);
        emit showWarningMessage(tr("Warning"), lines.join(QLatin1Char('\n')));
    });
}

// The settings are saved once, at exit: a save that fails loses every change of the session,
// which the user hears of unless the start already told that the file cannot be written.
void MainWindow::saveSettingsAtExit()
{
    if (m_settingsManager->saveSettings())
        return;
    const SettingsManager::WorkingFileProblem& problem = m_settingsManager->workingFileProblem();
    qWarning() << "GUI: settings could not be saved at exit - the changes of this session are "
                  "lost:"
               << problem.path;
    if (problem.kind == SettingsManager::WorkingFileProblem::Kind::NotWritable)
        return;
    // The window goes as soon as this returns: a box of the window's own would never be seen,
    // so the user answers a modal one before the program ends.
    kolix::maintenance::showNotice(kolix::maintenance::NoticeKind::Warning, tr("Warning"),
                                   tr("The settings could not be saved to\n%1\nThe changes made "
                                      "while the program ran are lost.")
                                       .arg(QDir::toNativeSeparators(problem.path)));
}
