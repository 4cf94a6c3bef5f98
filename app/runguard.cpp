#include "app/runguard.h"

#include <QCryptographicHash>
#include <QDebug>

namespace {

constexpr qsizetype kSegmentSize = 8;

} // namespace

QString generateKeyHash(const QString& key, const QString& salt)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(key.toUtf8());
    hash.addData(salt.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

RunGuard::RunGuard(const QString& key)
    : key(key), memLockKey(generateKeyHash(key, QStringLiteral("_memLockKey"))),
      sharedmemKey(generateKeyHash(key, QStringLiteral("_sharedmemKey"))), sharedMem(sharedmemKey),
      memLock(memLockKey, 1, QSystemSemaphore::Open)
{
}

RunGuard::~RunGuard()
{
    release();
    qInfo() << "DTOR --> RunGuard, COMPLETED";
}

bool RunGuard::isAnotherRunning()
{
    if (sharedMem.isAttached())
        return false;
    // Without the lock the check still holds: creating the segment is exclusive.
    const bool locked = memLock.acquire();
    bool attached = sharedMem.attach();
    if (attached) {
        // A segment left by a killed instance has nobody attached, and detaching from it
        // removes it; only when it is still there after that does a live instance hold it.
        sharedMem.detach();
        attached = sharedMem.attach();
        if (attached)
            sharedMem.detach();
    }
    // A segment this user may not even look at was made by another user's instance.
    const bool othersHold = !attached && sharedMem.error() == QSharedMemory::PermissionDenied;
    if (locked)
        memLock.release();
    if (attached)
        m_refusal = Refusal::AnotherInstance;
    else if (othersHold)
        m_refusal = Refusal::OtherUsersInstance;
    return attached || othersHold;
}

bool RunGuard::tryToRun()
{
    m_refusal = Refusal::None;
    m_refusalDetail.clear();
    if (isAnotherRunning())
        return false;
    bool locked = false;
    QSharedMemory::SharedMemoryError error = QSharedMemory::NoError;
    QString detail;
    const auto create = [&] {
        locked = memLock.acquire();
        const bool made = sharedMem.create(kSegmentSize);
        error = sharedMem.error();
        detail = sharedMem.errorString();
        if (locked)
            memLock.release();
        return made;
    };
    bool created = create();
    // The check cannot find a segment a killed instance left once its key file is gone (a
    // cleaner of old temporary files took it): the key comes from the file, and the file made
    // anew by create() often gets the freed inode and so the old key. Now that the file is
    // there, the check finds such a segment and removes it when nobody holds it.
    if (!created && error == QSharedMemory::AlreadyExists && !isAnotherRunning())
        created = create();
    if (!created) {
        release();
        if (error == QSharedMemory::AlreadyExists) {
            m_refusal = Refusal::AnotherInstance;
        } else {
            m_refusal = Refusal::GuardUnavailable;
            m_refusalDetail =
                locked ? detail : detail + QStringLiteral("; ") + memLock.errorString();
        }
        return false;
    }
    return true;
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
    const bool locked = memLock.acquire();
    if (sharedMem.isAttached())
        sharedMem.detach();
    if (locked)
        memLock.release();
}

void RunGuard::onRequestForShutDown()
{
    qInfo() << "Deactivating RunGuard...";
    release();
}
