#pragma once

#include <QObject>
#include <QString>

#include <array>

#include <signal.h>

class QSocketNotifier;

namespace kolix::platform {

// Turns SIGTERM, SIGINT and SIGHUP into `received` on the event loop of the thread that made
// this object, so that a program the system, a terminal or its user asks to end closes as its
// window's close does, instead of ending where it stands. A signal that comes before the
// event loop runs waits for it. A signal ignored when the program started stays ignored. One
// object per process; the previous handling of the three signals is back once it is gone.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the signals could not be caught (errorString() says why): they then end the
    // program as they would without this object.
    bool isActive() const { return m_notifier != nullptr; }
    QString errorString() const { return m_error; }

    // "SIGTERM", "SIGINT" or "SIGHUP".
    static QString nameOf(int signalNumber);

signals:
    void received(int signalNumber);

private:
    void readPending();

    static constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

    QSocketNotifier* m_notifier = nullptr;
    std::array<struct sigaction, kSignals.size()> m_previous = {};
    QString m_error;
};

} // namespace kolix::platform
