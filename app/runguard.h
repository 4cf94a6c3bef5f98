#pragma once

#include <QObject>
#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>

// Admits one running instance per machine: a named shared-memory segment marks the running
// instance, a named system semaphore serialises the check between starting processes.
class RunGuard : public QObject
{
    Q_OBJECT

public:
    explicit RunGuard(const QString& key);
    ~RunGuard() override;

    bool isAnotherRunning();
    bool tryToRun();
    void release();

public slots:
    void onRequestForShutDown();

private:
    const QString key;
    const QString memLockKey;
    const QString sharedmemKey;

    QSharedMemory sharedMem;
    QSystemSemaphore memLock;
};

// SHA-1 of the UTF-8 bytes of key followed by salt, as 40 lower-case hex characters.
QString generateKeyHash(const QString& key, const QString& salt);
