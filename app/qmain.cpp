#include "qmain.h"

#include "app/messagehandlerzeb.h"
#include "app/program_shell.h"
#include "app/runguard.h"
#include "platform/keep_awake.h"

#include <QApplication>

namespace {

const QString kSingleInstanceKey = QStringLiteral("YPDXHISV 6958");
const QString kOrganizationName = QStringLiteral("Dunvarik_Measurement_Technologies");
const QString kApplicationName = QStringLiteral("KOLIX-9RX");

} // namespace

int qMain(int argc, char** argv)
{
    RunGuard guard(kSingleInstanceKey);
    if (!guard.tryToRun()) {
        return 0;
    }
    MessageHandlerZEB messageHandler;

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(kOrganizationName);
    QCoreApplication::setApplicationName(kApplicationName);
    // Neither the system nor the display may sleep during a measurement.
    kolix::platform::KeepAwake keepAwake(kApplicationName,
                                         QStringLiteral("Acquiring data from the device"));

    kolix::app::ProgramShell shell(app);
    QObject::connect(&shell.controller(), &MainWindow::shutDownRunGuard, &guard,
                     [&guard] { guard.onRequestForShutDown(); });
    return QApplication::exec();
}
