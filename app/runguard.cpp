/*
 * Admits one instance by holding a lock on a file in the temporary folder, named from a SHA-1 of
 * the key and a fixed salt. tryToRun takes the lock and, when refused, records why, so refusalText
 * can tell the user afterwards. release and the destructor give the lock back, and the shut-down
 * slot does the same on request. Ask refusalText only after tryToRun, since each call of tryToRun
 * resets the recorded reason.
 */
#include "app/runguard.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>

#include <unistd.h>

namespace {

QString lockFilePath(const QString& key)
{
    // The salt is a constant, so every process given the same key computes the same 40-hex-digit
    // file name.
    const QString hash = generateKeyHash(key, QStringLiteral("_sharedmemKey"));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("kolix9rx-%1.lock").arg(hash));
}

} // namespace

QString generateKeyHash(const QString& key, const QString& salt)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(key.toUtf8());
    hash.addData(salt.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

RunGuard::RunGuard(const QString& key) : instanceLock(lockFilePath(key)) {}

RunGuard::~RunGuard()
{
    release();
    qInfo() << "DTOR --> RunGuard, COMPLETED";
}

bool RunGuard::isAnotherRunning()
{
    return instanceLock.isHeldElsewhere();
}

bool RunGuard::tryToRun()
{
    // Cleared first so that a repeated call reports only its own outcome.
    m_refusal = Refusal::None;
    m_refusalDetail.clear();
    // The lock is the check: taking it fails while another instance holds it, and two starts
    // at the same moment cannot both take it.
    switch (instanceLock.tryLock()) {
    case kolix::platform::InstanceLock::Result::Acquired:
        return true;
    case kolix::platform::InstanceLock::Result::HeldElsewhere: {
        const auto holder = instanceLock.holderUid();
        // A holder uid that differs from this process's effective uid marks another user's
        // instance; an unknown holder counts as this user's.
        m_refusal = holder && *holder != ::geteuid() ? Refusal::OtherUsersInstance
                                                     : Refusal::AnotherInstance;
        return false;
    }
    case kolix::platform::InstanceLock::Result::Failed:
        m_refusal = Refusal::GuardUnavailable;
        m_refusalDetail = instanceLock.errorString();
        return false;
    }
    // Any other result refuses with m_refusal left at None, so refusalText then returns an empty
    // string.
    return false;
}

QString RunGuard::refusalText() const
{
    switch (m_refusal) {
    case Refusal::None:
        break;
    case Refusal::AnotherInstance:
        return QStringLiteral("KOLIX-9RX does not start: another instance is already running on "
                              "this computer.");
    case Refusal::OtherUsersInstance:
        return QStringLiteral("KOLIX-9RX does not start: another instance is already running on "
                              "this computer, started by another user. Only one instance may run "
                              "per computer.");
    case Refusal::GuardUnavailable:
        return QStringLiteral("KOLIX-9RX does not start: it could not check whether another "
                              "instance is running (%1).")
            .arg(m_refusalDetail);
    }
    return {};
}

void RunGuard::release()
{
    instanceLock.unlock();
}

void RunGuard::onRequestForShutDown()
{
    qInfo() << "Deactivating RunGuard...";
    release();
}
