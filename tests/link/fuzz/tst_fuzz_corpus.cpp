/*
 * Runs the fuzz entry point over every saved corpus file and then over 300 inputs generated from a
 * fixed seed, so failing inputs stay covered in ordinary test runs.
 */
#include "fuzz_reader.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <random>

// Replays the saved corpus, then a fixed set of generated inputs, through the fuzz entry point.
class TestFuzzCorpus : public QObject
{
    Q_OBJECT
private slots:
    void corpusReplays();
    void generatedInputsReplay();
};

void TestFuzzCorpus::corpusReplays()
{
    QDir dir(QStringLiteral(KOLIX_LINK_FUZZ_CORPUS));
    const QStringList files = dir.entryList(QDir::Files);
    // A missing or empty directory fails the test rather than passing with nothing replayed.
    QVERIFY2(!files.isEmpty(), "empty fuzz corpus");
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // A failing input aborts the whole test process through qFatal, and the return value
        // carries nothing.
        fuzzReaderBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                        std::size_t(bytes.size()));
    }
}

void TestFuzzCorpus::generatedInputsReplay()
{
    std::mt19937 rng(20261212);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 300; ++i) {
        // The length is one control byte plus 0 to 255 groups of 40 bytes; for example, a draw of
        // 3 gives 121 bytes.
        std::vector<std::uint8_t> input(std::size_t(byte(rng)) * 40 + 1);
        for (auto& b : input) {
            // Bias towards the bytes the recognisers look for.
            const int r = byte(rng);
            b = r < 40 ? 0xAA : r < 70 ? 0x55 : r < 80 ? 0x43 : std::uint8_t(byte(rng));
        }
        fuzzReaderBytes(input.data(), input.size());
    }
}

QTEST_GUILESS_MAIN(TestFuzzCorpus)
#include "tst_fuzz_corpus.moc"
