#include "qmain.h"

#include "app/messagehandlerzeb.h"
#include "app/program_shell.h"
#include "app/runguard.h"
#include "maintenance/user_notice.h"
#include "platform/keep_awake.h"
#include "platform/termination_signals.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <utility>

namespace {

const QString kSingleInstanceKey = QStringLiteral("YPDXHISV 6958");
const QString kOrganizationName = QStringLiteral("Dunvarik_Measurement_Technologies");
const QString kApplicationName = QStringLiteral("KOLIX-9RX");

// A refused start tells why on standard error, where a terminal shows it, and in the program
// log, where a user who started it from a launcher finds it. The log is only appended to: it
// may be the running instance's own.
void reportRefusedStart(const QString& why)
{
    std::fputs(qPrintable(why + QLatin1Char('\n')), stderr);
    std::fflush(stderr);
    const QString path = MessageHandlerZEB::logFilePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    QFile log(path);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    log.write((MessageHandlerZEB::lineFor(QtWarningMsg, why) + QLatin1Char('\n')).toUtf8());
}

// Asked to end by the system, a terminal or the user, the program closes as its window's close
// does: device stopped, recording closed, settings saved; then the guard goes with the rest.
void closeOnTerminationSignals(const kolix::platform::TerminationSignals& terminationSignals,
                               MainWindow& controller)
{
    QObject::connect(
        &terminationSignals, &kolix::platform::TerminationSignals::received, &controller,
        [&controller, closing = false](int signalNumber) mutable {
            if (std::exchange(closing, true))
                return;
            qInfo().noquote() << "Signal"
                              << kolix::platform::TerminationSignals::nameOf(signalNumber)
                              << "received: closing the program";
            // Nobody may be there to answer a box: what closing has to tell
            // goes to the log only.
            kolix::maintenance::setNoticePresenter(
                [](kolix::maintenance::NoticeKind, const QString& title, const QString& text) {
                    qWarning().noquote() << title + QStringLiteral(":") << text;
                });
            controller.onExitGUIHandler();
            controller.finalizeClosing();
        });
}

} // namespace

int qMain(int argc, char** argv)
{
    RunGuard guard(kSingleInstanceKey);
    if (!guard.tryToRun()) {
        reportRefusedStart(guard.refusalText());
        return 0;
    }
    MessageHandlerZEB messageHandler;

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(kOrganizationName);
    QCoreApplication::setApplicationName(kApplicationName);
    // From here a signal waits for the event loop instead of ending the program where it stands.
    const kolix::platform::TerminationSignals terminationSignals;
    if (!terminationSignals.isActive())
        qWarning().noquote() << "Termination signals are not caught:"
                             << terminationSignals.errorString();
    // Neither the system nor the display may sleep during a measurement.
    kolix::platform::KeepAwake keepAwake(kApplicationName,
                                         QStringLiteral("Acquiring data from the device"));

    kolix::app::ProgramShell shell(app);
    QObject::connect(&shell.controller(), &MainWindow::shutDownRunGuard, &guard,
                     [&guard] { guard.onRequestForShutDown(); });
    closeOnTerminationSignals(terminationSignals, shell.controller());
    return QApplication::exec();
}
