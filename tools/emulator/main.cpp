// kolix-emulator: the KOLIX-9RX emulator as a program, for the demo and manual use.
// First stdout line: "PORT <path>". Then one command per stdin line, each answered on stdout
// with "OK ..." or "ERR <reason>" (see "help").

#include "tools/emulator/control.h"
#include "tools/emulator/device_emulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace kolix::emu;

namespace {

// A self-pipe. The signal handler writes into end 1, and a QSocketNotifier on end 0 turns that
// into a quit inside the event loop.
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    // The handler makes only a write() call; its result is discarded on purpose.
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &c, 1);
}

void say(const QString& line)
{
    // Flushes after every line, so a process reading stdout through a pipe gets each answer at
    // once rather than when stdio's buffer fills.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

// Order matters: options are checked, then --command lines run, then the capture file opens, then
// the port starts, then PORT is printed, and only after that are signals and stdin wired up. Bad
// arguments exit with 2, and a failed start exits with 1.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kolix-emulator"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("KOLIX-9RX device emulator on a pseudo-terminal. Commands on stdin: ") +
        EmulatorControl::helpText());
    parser.addHelpOption();
    const QCommandLineOption linkOpt(QStringLiteral("link"),
                                     QStringLiteral("Stable symlink path of the port."),
                                     QStringLiteral("path"));
    const QCommandLineOption firmwareOpt(QStringLiteral("firmware"),
                                         QStringLiteral("Firmware id (default 404)."),
                                         QStringLiteral("id"), QStringLiteral("404"));
    const QCommandLineOption deviceIdOpt(QStringLiteral("device-id"),
                                         QStringLiteral("Device id (int slot 78)."),
                                         QStringLiteral("n"), QStringLiteral("74565"));
    const QCommandLineOption flashOpt(QStringLiteral("flash"),
                                      QStringLiteral("File that keeps the device's flash."),
                                      QStringLiteral("file"));
    const QCommandLineOption captureOpt(QStringLiteral("capture"),
                                        QStringLiteral("Write every host frame to this file."),
                                        QStringLiteral("file"));
    const QCommandLineOption fastOpt(QStringLiteral("fast"),
                                     QStringLiteral("Stream as fast as the pty takes it."));
    const QCommandLineOption clockOpt(
        QStringLiteral("clock"),
        QStringLiteral("The device clock: 'samples' counts the records made and stands still "
                       "while the device is silent or stopped (default); 'free' runs on."),
        QStringLiteral("kind"), deviceClockName(DeviceClock::CountsSamples));
    const QCommandLineOption commandOpt(
        QStringLiteral("command"),
        QStringLiteral("Run a control command before the port is announced (repeatable)."),
        QStringLiteral("line"));
    parser.addOptions(
        {linkOpt, firmwareOpt, deviceIdOpt, flashOpt, captureOpt, fastOpt, clockOpt, commandOpt});
    parser.process(app);

    EmulatorOptions options;
    options.symlinkPath = parser.value(linkOpt);
    bool ok = false;
    options.firmwareId = parser.value(firmwareOpt).toInt(&ok);
    // Limited to 16 bits because the status frame writes the firmware id as a quint16.
    if (!ok || options.firmwareId < 0 || options.firmwareId > 65535) {
        std::fprintf(stderr, "kolix-emulator: bad --firmware\n");
        return 2;
    }
    // toUInt rejects negative and non-numeric text.
    options.deviceId = parser.value(deviceIdOpt).toUInt(&ok);
    if (!ok) {
        std::fprintf(stderr, "kolix-emulator: bad --device-id\n");
        return 2;
    }
    options.flashFile = parser.value(flashOpt);
    options.fastMode = parser.isSet(fastOpt);
    const QString clock = parser.value(clockOpt);
    // Any value other than the two clock names ends with status 2. The samples name leaves
    // options.clock as EmulatorOptions sets it.
    if (clock == deviceClockName(DeviceClock::FreeRunning)) {
        options.clock = DeviceClock::FreeRunning;
    } else if (clock != deviceClockName(DeviceClock::CountsSamples)) {
        std::fprintf(stderr, "kolix-emulator: --clock takes samples or free\n");
        return 2;
    }

    DeviceEmulator emulator(options);
    EmulatorControl control(emulator);
    // These run before start() and before the PORT line, so faults set here apply before any host
    // can connect. The first answer not starting with OK aborts with status 2.
    for (const QString& line : parser.values(commandOpt)) {
        const QString answer = control.execute(line);
        if (!answer.startsWith(QLatin1String("OK"))) {
            std::fprintf(stderr, "kolix-emulator: --command %s: %s\n", qPrintable(line),
                         qPrintable(answer));
            return 2;
        }
    }

    // Constructed even without the option (with an empty name), but opened only when --capture is
    // set.
    QFile captureFile(parser.value(captureOpt));
    if (parser.isSet(captureOpt)) {
        if (!captureFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            std::fprintf(stderr, "kolix-emulator: cannot write %s\n",
                         qPrintable(captureFile.fileName()));
            return 2;
        }
        // Writes one line per host frame, made of the monotonic nanoseconds, the name and the hex
        // bytes. It flushes each time so the file stays complete if the process is killed.
        QObject::connect(
            &emulator, &DeviceEmulator::frameCaptured, &app,
            [&captureFile](const CapturedFrame& f) {
                captureFile.write(
                    QStringLiteral("%1 %2 %3\n").arg(f.monotonicNs).arg(f.name, f.hex()).toUtf8());
                captureFile.flush();
            });
    }

    if (!emulator.start()) {
        std::fprintf(stderr, "kolix-emulator: %s\n", qPrintable(emulator.errorString()));
        return 1;
    }
    // Printed only after start() succeeded, so a reader that sees PORT can open the path.
    say(QStringLiteral("PORT %1").arg(emulator.portPath()));

    // SIGINT/SIGTERM end the program cleanly, so the symlink goes away with it.
    if (::pipe(g_signalPipe) == 0) {
        // If pipe() fails, no handlers are installed and SIGINT/SIGTERM keep their default action,
        // which skips emulator.stop().
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        auto* sigNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(sigNotifier, &QSocketNotifier::activated, &app,
                         [] { QCoreApplication::quit(); });
    }

    QByteArray pending;
    auto* stdinNotifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    QObject::connect(stdinNotifier, &QSocketNotifier::activated, &app, [&] {
        char buf[4096];
        // One read may hold several lines or part of one. Bytes accumulate in pending, and only
        // complete lines are executed.
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof(buf));
        if (n <= 0) {
            // No more commands (e.g. started in the background); keep emulating until a signal.
            stdinNotifier->setEnabled(false);
            return;
        }
        pending.append(buf, n);
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(nl));
            pending.remove(0, nl + 1);
            // Blank lines get no answer at all.
            if (line.trimmed().isEmpty())
                continue;
            say(control.execute(line));
            // The quit command is answered first, and any later lines already read are dropped.
            if (control.quitRequested()) {
                QCoreApplication::quit();
                return;
            }
        }
        // After the loop only an unterminated rest remains. More than 64 KiB without a newline is
        // thrown away with an ERR, so the buffer cannot grow without limit.
        if (pending.size() > 65536) {
            say(QStringLiteral("ERR line too long"));
            pending.clear();
        }
    });

    const int rc = app.exec();
    // Reached after a signal, a quit command or any other event-loop exit.
    emulator.stop();
    return rc;
}
