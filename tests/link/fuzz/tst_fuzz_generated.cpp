#include "fuzz_reader.h"

#include <QTest>
#include <random>

// Replays a fixed set of generated inputs through the fuzz entry point (the saved corpus
// replays in test_link_fuzz_corpus).
class TestFuzzGenerated : public QObject
{
    Q_OBJECT
private slots:
    void generatedInputsReplay();
};

void TestFuzzGenerated::generatedInputsReplay()
{
    std::mt19937 rng(20261212);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 300; ++i) {
        std::vector<std::uint8_t> input(std::size_t(byte(rng)) * 40 + 1);
        for (auto& b : input) {
            // Bias towards the bytes the recognisers look for.
            const int r = byte(rng);
            b = r < 40 ? 0xAA : r < 70 ? 0x55 : r < 80 ? 0x43 : std::uint8_t(byte(rng));
        }
        fuzzReaderBytes(input.data(), input.size());
    }
}

QTEST_GUILESS_MAIN(TestFuzzGenerated)
#include "tst_fuzz_generated.moc"
