// Stands in for systemd-logind and the desktop's screen saver on a private bus, and reports
// every call and every release on stdout, one line each, for the keep-awake test to read.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusUnixFileDescriptor>
#include <QSocketNotifier>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

void report(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

} // namespace

class Login1Manager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    // The inhibitor lasts while the caller holds the returned descriptor: hand out a pipe's
    // write end and watch the read end for the end of file that its last close brings.
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode)
    {
        report(QStringLiteral("login1 inhibit what=%1 who=%2 why=%3 mode=%4")
                   .arg(what, who, why, mode));
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return {};
        auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [notifier, fd = ends[0]] {
            char byte;
            if (::read(fd, &byte, 1) > 0)
                return;
            notifier->setEnabled(false);
            ::close(fd);
            report(QStringLiteral("login1 released"));
        });
        QDBusUnixFileDescriptor handed(ends[1]); // holds its own duplicate
        ::close(ends[1]);
        return handed;
    }
};

class ScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public slots:
    uint Inhibit(const QString& application, const QString& reason)
    {
        const uint cookie = m_nextCookie++;
        report(QStringLiteral("screensaver inhibit app=%1 reason=%2 cookie=%3")
                   .arg(application, reason)
                   .arg(cookie));
        return cookie;
    }
    void UnInhibit(uint cookie)
    {
        report(QStringLiteral("screensaver uninhibit cookie=%1").arg(cookie));
    }

private:
    uint m_nextCookie = 4711;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The test points both bus addresses at one private daemon.
    QDBusConnection bus = QDBusConnection::sessionBus();
    Login1Manager login1;
    ScreenSaver screenSaver;
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &login1,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.login1")) ||
        !bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"))) {
        report(QStringLiteral("failed ") + bus.lastError().message());
        return 1;
    }
    report(QStringLiteral("ready"));
    return app.exec();
}

#include "fake_power_services.moc"
