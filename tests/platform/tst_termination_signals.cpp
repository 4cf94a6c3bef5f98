// The three signals that ask a program to end reach the event loop as a Qt signal, after the
// loop runs again, instead of ending the process; one ignored from the start stays ignored.
#include "platform/termination_signals.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

using kolix::platform::TerminationSignals;

class TerminationSignalsTest : public QObject
{
    Q_OBJECT

private slots:
    void endRequestsReachTheEventLoop_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ignoredAtStart");
        QTest::newRow("SIGTERM") << int(SIGTERM) << "SIGTERM" << false;
        QTest::newRow("SIGINT") << int(SIGINT) << "SIGINT" << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << "SIGHUP" << false;
        QTest::newRow("SIGHUP under nohup") << int(SIGHUP) << "SIGHUP" << true;
    }

    void endRequestsReachTheEventLoop()
    {
        QFETCH(int, signalNumber);
        QFETCH(QString, name);
        QFETCH(bool, ignoredAtStart);
        const auto before = std::signal(signalNumber, ignoredAtStart ? SIG_IGN : SIG_DFL);
        QVERIFY(before != SIG_ERR);
        {
            TerminationSignals caught;
            QVERIFY2(caught.isActive(), qPrintable(caught.errorString()));
            QSignalSpy received(&caught, &TerminationSignals::received);
            QCOMPARE(std::raise(signalNumber), 0);
            QCOMPARE(std::raise(signalNumber), 0);
            QVERIFY(received.isEmpty()); // not from within the handler
            if (ignoredAtStart) {
                struct sigaction now = {};
                QCOMPARE(::sigaction(signalNumber, nullptr, &now), 0);
                QVERIFY(now.sa_handler == SIG_IGN);
                QCoreApplication::processEvents();
                QVERIFY(received.isEmpty());
            } else {
                QTRY_COMPARE(received.size(), 2);
                QCOMPARE(received.at(0).at(0).toInt(), signalNumber);
            }
            QCOMPARE(TerminationSignals::nameOf(signalNumber), name);
        }
        // Handled as before once the object is gone.
        const auto after = std::signal(signalNumber, before);
        QVERIFY(after == (ignoredAtStart ? SIG_IGN : SIG_DFL));
    }

    void onePerProcess()
    {
        TerminationSignals first;
        TerminationSignals second;
        QVERIFY(first.isActive());
        QVERIFY(!second.isActive());
        QVERIFY(!second.errorString().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TerminationSignalsTest)
#include "tst_termination_signals.moc"
