#pragma once

#include "platform/instance_lock.h"

#include <QObject>
#include <QString>

// Admits one running instance per machine, whichever user starts it: the instance holds a
// lock on a file in the temporary folder that every user may open. The kernel lets go of the
// lock when the process ends, however it ends, so an instance killed by a signal keeps nobody
// out.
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

    kolix::platform::InstanceLock instanceLock;

    Refusal m_refusal = Refusal::None;
    QString m_refusalDetail;
};

// SHA-1 of the UTF-8 bytes of key followed by salt, as 40 lower-case hex characters.
QString generateKeyHash(const QString& key, const QString& salt);
