// Configuration export and import (settings ini files at a path the user picks), and what the
// user is told about the working settings file.
#include "controller/mainwindow.h"
#include "settings/settings_file_check.h"
#include "settings/settings_table.h"
#include "settings/settingsmanager.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

#include <optional>
#include <variant>

namespace {

using kolix::settings::kSchemaKey;
using kolix::settings::kSchemaVersion;
// A number text is shown no longer than the pages' number fields take it.
constexpr int kShownNumberLength = 10;

struct NonFiniteNumber
{
    QString key;
    QString text;
};

// The first number setting of the store whose text reads as a number that is not finite.
std::optional<NonFiniteNumber> firstNonFiniteNumber(const QSettings& store)
{
    using namespace kolix::settings;
    for (const SettingDescriptor& setting : settingsTable()) {
        const auto* text = std::get_if<TextSetting>(&setting.value);
        if (!text || !text->number)
            continue;
        const QString value = store.value(storeKey(setting)).toString();
        if (readsAsNonFiniteNumber(value))
            return NonFiniteNumber{QLatin1String(setting.key), value.left(kShownNumberLength)};
    }
    return std::nullopt;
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
        // The locale's parser takes "nan" and "inf" for numbers; the device must get neither.
        if (const auto number = firstNonFiniteNumber(store)) {
            qWarning() << "GUI: config import REJECTED - not a finite number:" << number->key
                       << number->text << ":" << aFileName;
            emit showWarningMessage(tr("Warning"),
                                    tr("The configuration file holds a number that is not finite "
                                       "(%1 = %2). Import cancelled; nothing was changed.")
                                        .arg(number->key, number->text));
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
        QString text;
        switch (problem.kind) {
        case Kind::None:
            return;
        case Kind::Unreadable:
            text = tr("The settings file could not be read:\n%1\nThe program starts with its "
                      "default settings; the file was moved beside it as %2.")
                       .arg(path, keptAs);
            break;
        case Kind::Damaged:
            text = tr("The settings file was damaged:\n%1\nThe settings missing from it were "
                      "reset to their defaults.")
                       .arg(path);
            if (!keptAs.isEmpty())
                text += QLatin1Char('\n') +
                        tr("A copy of the damaged file was kept beside it as %1.").arg(keptAs);
            break;
        case Kind::NotWritable:
            text = tr("The settings cannot be saved: the program cannot write the settings "
                      "file\n%1\nChanges made while the program runs are lost when it closes.")
                       .arg(path);
            break;
        }
        emit showWarningMessage(tr("Warning"), text);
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
    emit showWarningMessage(tr("Warning"),
                            tr("The settings could not be saved to\n%1\nThe changes made while "
                               "the program ran are lost.")
                                .arg(QDir::toNativeSeparators(problem.path)));
}
