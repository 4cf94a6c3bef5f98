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

    // One sentence telling the user why tryToRun() refused this start; empty when it did not.
    QString refusalText() const;

public slots:
    void onRequestForShutDown();

private:
    enum class Refusal
    {
        None,
        AnotherInstance,    // an instance of this user holds the guard
        OtherUsersInstance, // the guard is held by a process of another user of the machine
        GuardUnavailable    // the guard could not be checked; m_refusalDetail says why
    };

    const QString key;
    const QString memLockKey;
    const QString sharedmemKey;

    QSharedMemory sharedMem;
    QSystemSemaphore memLock;

    Refusal m_refusal = Refusal::None;
    QString m_refusalDetail;
};

// SHA-1 of the UTF-8 bytes of key followed by salt, as 40 lower-case hex characters.
QString generateKeyHash(const QString& key, const QString& salt);
