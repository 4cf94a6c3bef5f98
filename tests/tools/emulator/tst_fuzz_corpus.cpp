/*
 * Runs every saved corpus file through the fuzz entry point for host bytes as an ordinary test.
 * There is one data row per file, in name order, and each run must return 0.
 */
#include "fuzz_host_bytes.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Replays the saved fuzz corpus of the host-byte parser on any compiler.
class TestFuzzCorpus : public QObject
{
    Q_OBJECT
private slots:
    void replay_data()
    {
        QTest::addColumn<QString>("path");
        const QDir dir(QStringLiteral(KOLIX_HOST_BYTES_CORPUS));
        const QStringList files = dir.entryList(QDir::Files, QDir::Name);
        // An empty or missing corpus directory fails here instead of passing with no rows.
        QVERIFY2(!files.isEmpty(), "empty corpus");
        for (const QString& name : files)
            QTest::newRow(qPrintable(name)) << dir.filePath(name);
    }
    void replay()
    {
        QFETCH(QString, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The file's bytes go to the fuzz entry point as a raw byte range.
        QCOMPARE(
            kolix::emu::fuzz::runHostBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                           std::size_t(bytes.size())),
            0);
    }
};

QTEST_GUILESS_MAIN(TestFuzzCorpus)
#include "tst_fuzz_corpus.moc"
