// Fuzz entry point for a configuration import through the controller's own entry: whatever a
// picked file holds, either the import is refused with a message and no setting changes, or
// every loaded setting keeps to its codes and its length, and every number setting is a number the
// device can take.
#include "controller/mainwindow.h"
#include "settings/settings_table.h"
#include "settings/settingsmanager.h"
#include "settings/stored_value.h"
#include "tests/support/rewritten_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <variant>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

QString scratchPath(const char* name)
{
    return QDir::tempPath() + QStringLiteral("/kolix-fuzz-import-%1-%2.ini")
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(QLatin1String(name));
}

QByteArray exported(MainWindow& controller)
{
    const QString path = scratchPath("export");
    QFile::remove(path);
    controller.saveConfigurationToFile(path);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool keepsToItsLimits(SettingsManager& settings)
{
    using namespace kolix::settings;
    for (const SettingDescriptor& setting : settingsTable()) {
        const bool ok = std::visit(
            [&](const auto& typed) {
                using Typed = std::decay_t<decltype(typed)>;
                if constexpr (std::is_same_v<Typed, TextSetting>)
                    return (settings.*typed.get)().size() <= typed.maxLength &&
                           (!typed.number || readNumberText((settings.*typed.get)()));
                else if constexpr (std::is_same_v<Typed, IntSetting>)
                    return !typed.validCodes || typed.validCodes->contains((settings.*typed.get)());
                else
                    return true;
            },
            setting.value);
        if (!ok)
            return false;
    }
    return true;
}

// One controller for the whole run, as in the program, with no device.
MainWindow& controller(bool& refused)
{
    // Never destroyed: it would outlive the application object of the replay main.
    static MainWindow* instance = [&] {
        qInstallMessageHandler(quiet);
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "fuzz_settings_import";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        qunsetenv("KOLIX_PORT");
        auto* made = new MainWindow(nullptr);
        QObject::connect(made, &MainWindow::showWarningMessage, made,
                         [&refused] { refused = true; });
        return made;
    }();
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool refused = false;
    MainWindow& window = controller(refused);
    const QString input = scratchPath("in");
    // One scratch file for every input: read through the settings class's cache, a next input
    // of the same size would otherwise be taken for the one before.
    check(kolix::test::rewriteFile(
        input, QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size))));
    const QByteArray before = exported(window);
    refused = false;
    window.loadConfigurationFromFile_newGUI(input);
    if (refused)
        check(exported(window) == before);
    else
        check(keepsToItsLimits(*window.getSettingsManager()));
    return 0;
}
