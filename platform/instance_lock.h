#pragma once

#include <QString>

#include <optional>

#include <sys/types.h>

namespace kolix::platform {

// A lock that one process of the machine holds at a time: a record lock on a file that every
// user may open. The kernel lets go of it when the holding process ends, however it ends, so
// what an instance killed by a signal leaves behind (the file) keeps no later start out,
// whichever user makes it. Only the holder's own descriptor touches the file: closing another
// one in the holding process would drop the lock, so a process holds it through one object.
class InstanceLock
{
public:
    enum class Result
    {
        Acquired,
        HeldElsewhere, // another process holds it
        Failed         // the file could not be made, opened or locked; errorString() says why
    };

    explicit InstanceLock(QString path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Result tryLock();
    // Whether another process holds it, looked at without taking it; false when that cannot
    // be told (errorString() then says why).
    bool isHeldElsewhere();
    void unlock();
    bool isLocked() const { return m_fd >= 0; }

    QString path() const { return m_path; }
    QString errorString() const { return m_error; }
    // The user of the process found holding the lock by the last tryLock() or
    // isHeldElsewhere(), where the system tells it.
    std::optional<uid_t> holderUid() const { return m_holderUid; }

private:
    int openFile();
    // Whether a process other than this one holds a lock on `fd`'s file; records its user.
    std::optional<bool> probe(int fd);

    const QString m_path;
    int m_fd = -1;
    QString m_error;
    std::optional<uid_t> m_holderUid;
};

} // namespace kolix::platform
