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
    memLock.acquire();
    bool attached = sharedMem.attach();
    if (attached) {
        // A segment left by a killed instance has nobody attached, and detaching from it
        // removes it; only when it is still there after that does a live instance hold it.
        sharedMem.detach();
        attached = sharedMem.attach();
        if (attached)
            sharedMem.detach();
    }
    memLock.release();
    return attached;
}

bool RunGuard::tryToRun()
{
    if (isAnotherRunning())
        return false;
    memLock.acquire();
    const bool created = sharedMem.create(kSegmentSize);
    memLock.release();
    if (!created) {
        release();
        return false;
    }
    return true;
}

void RunGuard::release()
{
    memLock.acquire();
    if (sharedMem.isAttached())
        sharedMem.detach();
    memLock.release();
}

void RunGuard::onRequestForShutDown()
{
    qInfo() << "Deactivating RunGuard...";
    release();
}
