/*
 * Holds sleep and display inhibitors for the lifetime of a KeepAwake, with the platform details
 * kept in State. On Windows, one SetThreadExecutionState call covers both, and both flags take its
 * result. Elsewhere the constructor asks login1 for an inhibitor that lives as long as its
 * returned descriptor is held open. It then asks the session's ScreenSaver service for a cookie.
 * The destructor hands the cookie back first and drops the descriptor last. A step that fails logs
 * one warning and leaves its flag false.
 */
#include "keep_awake.h"

#include "timescale.h"

#include <QDebug>
#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#endif

namespace kolix::platform {
namespace {

#ifndef Q_OS_WIN
// A hung service must not stall start-up or exit for D-Bus's default 25 s.
constexpr int kCallTimeoutMs = 3000;

const QString kLogin1Service = QStringLiteral("org.freedesktop.login1");
const QString kLogin1Path = QStringLiteral("/org/freedesktop/login1");
const QString kLogin1Manager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

void warn(const QString& what, const QDBusError& error)
{
    qWarning().noquote() << QStringLiteral("Keep-awake: %1 (%2)").arg(what, error.message());
}
#endif

} // namespace

struct KeepAwake::State
{
    bool systemInhibited = false;
    bool screenSaverInhibited = false;
#ifndef Q_OS_WIN
    QDBusUnixFileDescriptor sleepLock; // login1 keeps the inhibitor while this fd is open
    std::optional<QDBusConnection> sessionBus;
    // Meaningful only while screenSaverInhibited is true.
    uint screenSaverCookie = 0;

    void inhibitSleep(const QString& who, const QString& why);
    void inhibitScreenSaver(const QString& who, const QString& why);
    void uninhibitScreenSaver();
#endif
};

#ifndef Q_OS_WIN
void KeepAwake::State::inhibitSleep(const QString& who, const QString& why)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        warn(QStringLiteral("no system bus, the computer may go to sleep"), bus.lastError());
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kLogin1Service, kLogin1Path, kLogin1Manager,
                                                       QStringLiteral("Inhibit"));
    // The arguments follow login1's order: what to inhibit, who, why and mode. "block" holds sleep
    // off rather than only delaying it.
    call << QStringLiteral("sleep:idle") << who << why << QStringLiteral("block");
    const QDBusReply<QDBusUnixFileDescriptor> reply =
        bus.call(call, QDBus::Block, scaledMs(kCallTimeoutMs));
    // A valid reply can still carry an invalid descriptor, which would hold nothing, so both are
    // checked.
    if (!reply.isValid() || !reply.value().isValid()) {
        warn(QStringLiteral("sleep inhibitor refused, the computer may go to sleep"),
             reply.error());
        return;
    }
    // Keeping this copy open is what keeps the inhibitor, and systemInhibited is set only once it
    // is held.
    sleepLock = reply.value();
    systemInhibited = true;
}

void KeepAwake::State::inhibitScreenSaver(const QString& who, const QString& why)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        warn(QStringLiteral("no session bus, the display may go to sleep"), bus.lastError());
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        kScreenSaverService, kScreenSaverPath, kScreenSaverService, QStringLiteral("Inhibit"));
    call << who << why;
    const QDBusReply<uint> reply = bus.call(call, QDBus::Block, scaledMs(kCallTimeoutMs));
    if (!reply.isValid()) {
        warn(QStringLiteral("screen saver inhibit refused, the display may go to sleep"),
             reply.error());
        return;
    }
    // The connection is stored only on success, so UnInhibit goes to the bus that issued the
    // cookie.
    sessionBus = bus;
    screenSaverCookie = reply.value();
    screenSaverInhibited = true;
}

void KeepAwake::State::uninhibitScreenSaver()
{
    // Nothing to release when Inhibit failed or was never asked.
    if (!screenSaverInhibited || !sessionBus)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kScreenSaverService, kScreenSaverPath, kScreenSaverService, QStringLiteral("UnInhibit"));
    call << screenSaverCookie;
    const QDBusMessage reply = sessionBus->call(call, QDBus::Block, scaledMs(kCallTimeoutMs));
    if (reply.type() == QDBusMessage::ErrorMessage)
        warn(QStringLiteral("screen saver inhibit not released"), QDBusError(reply));
    // Cleared even when UnInhibit failed, so a second call never sends the same cookie again.
    screenSaverInhibited = false;
}
#endif

// State is made before any request, so both flags start false and the accessors answer whatever
// the requests return.
KeepAwake::KeepAwake(const QString& who, const QString& why) : m_state(std::make_unique<State>())
{
#ifdef Q_OS_WIN
    Q_UNUSED(who)
    Q_UNUSED(why)
    const bool held = SetThreadExecutionState(ES_CONTINUOUS | ES_AWAYMODE_REQUIRED |
                                              ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED) != 0;
    m_state->systemInhibited = m_state->screenSaverInhibited = held;
#else
    m_state->inhibitSleep(who, why);
    m_state->inhibitScreenSaver(who, why);
#endif
}

KeepAwake::~KeepAwake()
{
#ifndef Q_OS_WIN
    // The cookie is handed back before the sleep descriptor is dropped.
    m_state->uninhibitScreenSaver();
    m_state->sleepLock = QDBusUnixFileDescriptor(); // closing our copy ends the inhibitor
#endif
}

bool KeepAwake::systemInhibited() const
{
    return m_state->systemInhibited;
}
bool KeepAwake::screenSaverInhibited() const
{
    return m_state->screenSaverInhibited;
}

} // namespace kolix::platform
