/*
 * Exercises MeasurementPath without a device: chunks made of record bytes go through processChunk
 * into a RecordingSink, which keeps each accepted record's values, time and recording-clock time.
 * The tests cover the value filter, ChannelStatistics and its reset, and how many records a chunk
 * yields at each frequency. They also cover the summary cadence, counted in a tick byte that the
 * caller owns and passes by reference, and the recording clock. The last tests check records held
 * across device-time jumps and the summary text built by makeStatisticsData.
 */
#include "controller/measurement_path.h"
#include "controller/statisticsdata.h"
#include "record_bytes.h"

#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <limits>

using kolix::measurement::ChannelDisplay;
using kolix::measurement::ChannelStatistics;
using kolix::measurement::MeasurementPath;
using Summary = MeasurementPath::Summary;

namespace {

// open is what recordingOpen reports, so a test flips it to put a recording in or out of the
// path's view.
struct RecordingSink : MeasurementPath::Sink
{
    bool open = false;
    QList<std::array<float, 4>> values;
    QList<double> times;
    QList<double> saveTimes;

    bool recordingOpen() const override { return open; }
    // The unnamed qint64 is ignored; each call appends one entry to each list, so every list size
    // equals the number of records handed out.
    void acceptedRecord(const std::array<float, 4>& v, double time, qint64,
                        double saveTime) override
    {
        values << v;
        times << time;
        saveTimes << saveTime;
    }
};

// `count` records at `frequency`, device time continuing from `t`.
QByteArray chunk(int count, quint16 frequency, quint32& t, float value = 1.0f)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        out += recordbytes::record(value, t);
        // Steps by the integer period, e.g. 5 ms at 200 Hz or 1 ms at 1000 Hz; t is a reference,
        // so successive chunks continue one device clock.
        t += 1000 / frequency;
    }
    return out;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

} // namespace

class TestMeasurementPath : public QObject
{
    Q_OBJECT
private slots:
    void filter_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("channel");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("ordinary") << 12.5f << 0 << true;
        QTest::newRow("999999.9 kept") << 999999.9f << 1 << true;
        QTest::newRow("-999999.9 kept") << -999999.9f << 2 << true;
        // The kept rows and the dropped rows differ only in magnitude or finiteness: finite values
        // inside ±1e6 pass, and ±1e6, NaN and ±Inf are refused on any channel.
        QTest::newRow("1e6 dropped") << 1e6f << 3 << false;
        QTest::newRow("-1e6 dropped") << -1e6f << 0 << false;
        QTest::newRow("NaN dropped") << kNaN << 2 << false;
        QTest::newRow("+Inf dropped") << kInf << 1 << false;
        QTest::newRow("-Inf dropped") << -kInf << 3 << false;
    }

    // A dropped record leaves no sample, row or statistics behind, but the timebase still
    // steps over it.
    void filter()
    {
        QFETCH(float, value);
        QFETCH(int, channel);
        QFETCH(bool, accepted);

        // The clock is fixed at 1000000 ms, so the first record is stamped 1000.0 s.
        MeasurementPath path([] { return qint64(1000000); });
        RecordingSink sink;
        sink.open = true;
        uchar ticks = 0;
        std::array<float, 4> probe{1, 2, 3, 4};
        probe[channel] = value;
        const QByteArray data = recordbytes::record(1.0f, 10) + recordbytes::record(probe, 15) +
                                recordbytes::record(2.0f, 20);
        // At 200 Hz, device times 10, 15 and 20 are one 5 ms period apart; true means the plot is
        // followed.
        path.processChunk(data.constData(), data.size(), 200, true, ticks, sink);

        QCOMPARE(sink.values.size(), accepted ? 3 : 2);
        QCOMPARE(path.statistics().count(), accepted ? 3u : 2u);
        // 1000.0 s plus two 5 ms steps gives 1000.01 whether two or three records came out;
        // saveTime starts at 0 with the first record of the open recording.
        QCOMPARE(sink.times.last(), 1000.01); // two 5 ms steps whatever was dropped
        QCOMPARE(sink.saveTimes.last(), 0.01);
        // Every channel except the probed one holds 1 then 2, so the maximum is 2 unless an
        // accepted probe value of 12.5 or more lands on channel 0.
        QCOMPARE(path.statistics().maximum(0), accepted && channel == 0 ? double(value) : 2.0);
    }

    void statisticsAndReset()
    {
        MeasurementPath path;
        RecordingSink sink;
        uchar ticks = 0;
        // Worked values: channel 0 is 1, 3, 2 so max 3; channel 1 is -1, -5, -3 so min -5 and last
        // -3; channel 2 is 10, 20, 60 so mean 30.
        QByteArray data = recordbytes::record({1, -1, 10, 0}, 10) +
                          recordbytes::record({3, -5, 20, 0}, 20) +
                          recordbytes::record({2, -3, 60, 0}, 30);
        path.processChunk(data.constData(), data.size(), 200, true, ticks, sink);
        const ChannelStatistics& s = path.statistics();
        QCOMPARE(s.count(), 3u);
        QCOMPARE(s.maximum(0), 3.0);
        QCOMPARE(s.minimum(1), -5.0);
        QCOMPARE(s.mean(2), 30.0);
        QCOMPARE(s.last(1), -3.0f);

        // The reset button: the next record re-seeds everything, including min and max.
        path.statistics().reset();
        // s is a reference to the path's statistics, so it sees the reset at once.
        QCOMPARE(s.count(), 0u);
        data = recordbytes::record({7, 7, 7, 7}, 40);
        path.processChunk(data.constData(), data.size(), 200, true, ticks, sink);
        QCOMPARE(s.count(), 1u);
        QCOMPARE(s.minimum(0), 7.0);
        QCOMPARE(s.maximum(1), 7.0);
        QCOMPARE(s.mean(3), 7.0);

        // Start re-seeds at the next record without clearing first.
        path.rearm();
        // rearm alone keeps the old count; the next record replaces everything, so the count stays
        // 1 and max(0) drops to -2 below the earlier 7.
        QCOMPARE(s.count(), 1u);
        data = recordbytes::record({-2, 4, 4, 4}, 50);
        path.processChunk(data.constData(), data.size(), 200, true, ticks, sink);
        QCOMPARE(s.count(), 1u);
        QCOMPARE(s.maximum(0), -2.0);
    }

    void chunkLength_data()
    {
        QTest::addColumn<int>("frequency");
        QTest::addColumn<int>("recordsInChunk");
        QTest::addColumn<int>("trailingBytes");
        QTest::addColumn<int>("processed");
        QTest::newRow("1000 Hz full") << 1000 << 20 << 0 << 20;
        // processed is what the path takes: surplus records past the rate's share are ignored,
        // e.g. 25 at 1000 Hz give 20, 3 at 100 Hz give 2, 2 at 50 Hz give 1.
        QTest::newRow("1000 Hz surplus ignored") << 1000 << 25 << 0 << 20;
        QTest::newRow("500 Hz short chunk") << 500 << 7 << 0 << 7;
        // A 39-byte tail is one byte short of a record and yields nothing.
        QTest::newRow("200 Hz torn last record") << 200 << 3 << 39 << 3;
        QTest::newRow("100 Hz surplus ignored") << 100 << 3 << 0 << 2;
        QTest::newRow("50 Hz one record") << 50 << 2 << 0 << 1;
        QTest::newRow("4 Hz one record") << 4 << 1 << 10 << 1;
    }
    void chunkLength()
    {
        QFETCH(int, frequency);
        QFETCH(int, recordsInChunk);
        QFETCH(int, trailingBytes);
        QFETCH(int, processed);
        MeasurementPath path;
        RecordingSink sink;
        uchar ticks = 0;
        quint32 t = 1;
        QByteArray data = chunk(recordsInChunk, quint16(frequency), t);
        // The 0x01 filler never forms a whole record.
        data += QByteArray(trailingBytes, '\x01');
        path.processChunk(data.constData(), data.size(), quint16(frequency), true, ticks, sink);
        QCOMPARE(sink.values.size(), processed);
    }

    // One summary every 40 ticks: 40 chunks at 50..1000 Hz, 20 chunks at 20 Hz, 4 at 4 Hz.
    void summaryCadence_data()
    {
        QTest::addColumn<int>("frequency");
        QTest::addColumn<int>("chunksPerSummary");
        QTest::newRow("1000 Hz") << 1000 << 40;
        QTest::newRow("500 Hz") << 500 << 40;
        QTest::newRow("100 Hz") << 100 << 40;
        QTest::newRow("50 Hz") << 50 << 40;
        QTest::newRow("20 Hz") << 20 << 20;
        QTest::newRow("4 Hz") << 4 << 4;
    }
    void summaryCadence()
    {
        QFETCH(int, frequency);
        QFETCH(int, chunksPerSummary);
        const auto f = quint16(frequency);
        MeasurementPath path;
        RecordingSink sink;
        uchar ticks = 0;
        quint32 t = 1;
        QList<int> due;
        for (int i = 1; i <= 3 * chunksPerSummary; ++i) {
            // expectedChunkBytes(f) / 40 is the number of full records a chunk at f should carry.
            const QByteArray data = chunk(kolix::protocol::expectedChunkBytes(f) / 40, f, t);
            if (path.processChunk(data.constData(), data.size(), f, true, ticks, sink) ==
                Summary::Due) {
                due << i;
                // ticks is back at 0 whenever a summary is due.
                QCOMPARE(ticks, uchar(0));
            }
        }
        QCOMPARE(due, (QList<int>{chunksPerSummary, 2 * chunksPerSummary, 3 * chunksPerSummary}));

        // Not following the plot: no summary, the counter just runs on and wraps.
        for (int i = 0; i < 300; ++i) {
            // One-record chunks with following false: 300 of them run the uchar counter past 255
            // without any summary.
            const QByteArray data = chunk(1, f, t);
            QCOMPARE(path.processChunk(data.constData(), data.size(), f, false, ticks, sink),
                     Summary::NotDue);
        }
    }

    // After the reset button nothing is summarised until a record is accepted; the counter
    // waits at 40 and the summary comes with the first chunk that has an accepted record.
    void summaryHeldAfterReset()
    {
        MeasurementPath path;
        RecordingSink sink;
        uchar ticks = 0;
        quint32 t = 1;
        path.statistics().reset();
        // Both records are NaN, so every chunk has nothing accepted.
        const QByteArray dropped = recordbytes::record(kNaN, 1) + recordbytes::record(kNaN, 11);
        for (int i = 1; i <= 45; ++i) {
            const Summary s =
                path.processChunk(dropped.constData(), dropped.size(), 100, true, ticks, sink);
            // From the 40th chunk on, the state is HeldNoData rather than NotDue or Due.
            QCOMPARE(s, i < 40 ? Summary::NotDue : Summary::HeldNoData);
        }
        // Chunks 40 to 45 leave the counter standing at 40, neither growing nor cleared.
        QCOMPARE(ticks, uchar(40));
        // Two records 10 ms apart at 100 Hz with value 5 are accepted, so the held summary becomes
        // Due and ticks returns to 0.
        const QByteArray good = chunk(2, 100, t, 5.0f);
        QCOMPARE(path.processChunk(good.constData(), good.size(), 100, true, ticks, sink),
                 Summary::Due);
        QCOMPARE(ticks, uchar(0));
    }

    // The recording clock starts at 0 with the first record of a recording, follows the
    // timebase, and is 0 again once the recording has stopped.
    void recordingClock()
    {
        MeasurementPath path([] { return qint64(5000); });
        RecordingSink sink;
        uchar ticks = 0;
        quint32 t = 100;
        // Three records with no open recording: each gets saveTime 0.
        QByteArray data = chunk(3, 200, t);
        path.processChunk(data.constData(), data.size(), 200, true, ticks, sink);
        sink.open = true;
        data = chunk(4, 200, t);
        path.processChunk(data.constData(), data.size(), 200, true, ticks, sink);
        data = chunk(2, 200, t);
        path.processChunk(data.constData(), data.size(), 200, true, ticks, sink);
        // Three zeros from the closed sink, then 0 for the first record of the recording and 5 ms
        // steps for the six that follow.
        QCOMPARE(sink.saveTimes, (QList<double>{0, 0, 0, 0, 0.005, 0.01, 0.015, 0.02, 0.025}));
        sink.open = false;
        data = chunk(1, 200, t);
        path.processChunk(data.constData(), data.size(), 200, true, ticks, sink);
        // One record processed after the sink closed brings saveTime() back to 0.
        QCOMPARE(path.saveTime(), 0.0);
    }

    // A record whose device time jumps ahead waits for the next one, even across chunks, and
    // then goes first, stamped on the far side of the gap, with its row and recording clock;
    // Start drops one still waiting.
    void heldRecordGoesFirstAtTheFarSide()
    {
        // Exactly one gap warning is expected, matched by this pattern.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^12e TS_GAP: .*toplam_olay=1$")));
        MeasurementPath path([] { return qint64(5000); });
        RecordingSink sink;
        sink.open = true;
        uchar ticks = 0;
        // 2020 jumps about 2 s past 15 at 200 Hz, so it is held and this chunk yields only three
        // records, stamped from the 5000 ms anchor.
        QByteArray data = recordbytes::record(1.0f, 5) + recordbytes::record(2.0f, 10) +
                          recordbytes::record(3.0f, 15) + recordbytes::record(4.0f, 2020);
        path.processChunk(data.constData(), data.size(), 200, true, ticks, sink);
        QCOMPARE(sink.times, (QList<double>{5.0, 5.005, 5.01}));
        data = recordbytes::record(5.0f, 2025) + recordbytes::record(6.0f, 2030);
        path.processChunk(data.constData(), data.size(), 200, true, ticks, sink);
        // 2025 confirms the jump; 2020 goes out first at 5.01 + 2.005 = 7.015, then 7.02 and
        // 7.025.
        QCOMPARE(sink.times, (QList<double>{5.0, 5.005, 5.01, 7.015, 7.02, 7.025}));
        // The same stamps less the 5.0 s anchor, since the recording opened at the first record.
        QCOMPARE(sink.saveTimes, (QList<double>{0.0, 0.005, 0.01, 2.015, 2.02, 2.025}));
        QCOMPARE(sink.values.at(3)[0], 4.0f);
        // The released record counts in the statistics too: 3 + 1 + 2 = 6.
        QCOMPARE(path.statistics().count(), 6u);

        data = recordbytes::record(7.0f, 9000);
        path.processChunk(data.constData(), data.size(), 200, true, ticks, sink);
        // 9000 is held again; rearm drops it, so only the record at 100 is added, making 7.
        path.rearm();
        data = recordbytes::record(8.0f, 100);
        path.processChunk(data.constData(), data.size(), 200, true, ticks, sink);
        QCOMPARE(sink.values.size(), 7);
        QCOMPARE(sink.values.last()[0], 8.0f);
    }

    void summaryText_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("means");
        QTest::newRow("4 decimals")
            << 4 << QStringList{"2.5000 V", "", "-1234567.0000 mA", "0.0000 C"}
            << QStringList{"1.7500 V", "", "-617283.5000 mA", "0.0000 C"};
        // 1.75 rounds to 1.8 at one decimal; -617283.5 keeps its .5.
        QTest::newRow("1 decimal") << 1 << QStringList{"2.5 V", "", "-1234567.0 mA", "0.0 C"}
                                   << QStringList{"1.8 V", "", "-617283.5 mA", "0.0 C"};
    }
    // C locale, no group separators, the unit after one blank; disabled channels empty.
    void summaryText()
    {
        QFETCH(int, decimals);
        QFETCH(QStringList, values);
        QFETCH(QStringList, means);
        ChannelStatistics s;
        // Channel 0 gives last 2.5 and mean 1.75; channel 2 gives mean -1234567 / 2 = -617283.5;
        // channel 1's 9 never shows because it is disabled.
        s.add({1.0f, 9.0f, 0.0f, 0.0f});
        s.add({2.5f, 9.0f, -1234567.0f, 0.0f});
        ChannelDisplay display;
        display.enabled = {true, false, true, true};
        display.units = {"V", "V", "mA", "C"};
        QLocale c(QLocale::C);
        // Without this option -1234567 would carry group separators.
        c.setNumberOptions(QLocale::OmitGroupSeparator);
        const StatisticsData d = kolix::measurement::makeStatisticsData(s, display, decimals, c);
        QCOMPARE(d.values, values);
        QCOMPARE(d.means, means);
        QCOMPARE(d.maxs.size(), 4);
        QCOMPARE(d.mins[1], QString());
        QVERIFY(d.mins[0].startsWith("1.0"));
        // Channel 2's maximum is the 0 of the first record, since -1234567 is lower.
        QVERIFY(d.maxs[2].startsWith("0.0"));
        QVERIFY(QMetaType::fromName("StatisticsData").isValid()); // can travel in a signal
    }
};

// No window is needed, so a QCoreApplication-based main suffices.
QTEST_GUILESS_MAIN(TestMeasurementPath)
#include "tst_measurement_path.moc"
