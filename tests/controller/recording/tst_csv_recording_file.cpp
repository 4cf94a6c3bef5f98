#include "controller/csv_recording_file.h"
#include "tests/controller/fixture/file_size_limit.h"
#include "tests/controller/fixture/small_disk.h"
#include "tests/support/allocation_counter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

using namespace kolix::measurement;
using kolix::test::FileSizeLimit;
using kolix::test::SmallDisk;

namespace {

const QDateTime kStart(QDate(2026, 12, 5), QTime(17, 30, 0));
const std::array<bool, 4> kAllSaved{true, true, true, true};

ChannelTitles titles(const QString& unit = QStringLiteral("V"))
{
    ChannelTitles t;
    for (int ch = 0; ch < 4; ++ch) {
        t.names[ch] = QStringLiteral("Channel %1").arg(ch + 1);
        t.units[ch] = unit;
    }
    return t;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QList<QByteArray> dataRows(const QByteArray& file)
{
    QList<QByteArray> lines = file.split('\n');
    return lines.mid(5); // the last entry is what follows the final line feed
}

void writeRows(CsvRecordingFile& rec, int from, int count)
{
    for (int i = from; i < from + count; ++i)
        rec.writeRow(1796481000000 + i, i / 1000.0, {float(i), 0, 0, 0}, kAllSaved, 4);
}

// Takes whatever room is left on the file system that holds `folder`.
void fillDisk(const QString& folder)
{
    QFile filler(folder + "/filler");
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
}

} // namespace

class TestCsvRecordingFile : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_data;

private slots:
    void init()
    {
        m_data = m_dir.path() + "/" + QTest::currentTestFunction() + "/" + QTest::currentDataTag();
        QVERIFY(QDir().mkpath(m_data));
    }

    // The header is on the disk from the start; rows get there at every tick and at stop.
    void rowsReachTheDiskEveryTick()
    {
        CsvRecordingFile rec(QLocale::c());
        QVERIFY(rec.start(m_data, kStart, "run 3", titles()));
        const QString path = m_data + "/05.12.2026 17.30.00_Save_part_0.csv";
        QCOMPARE(rec.fileName(), path);
        QCOMPARE(rec.saveTimeText(), QStringLiteral("05.12.2026 17.30.00"));
        const QByteArray header = readAll(path);
        QVERIFY(header.startsWith("\xEF\xBB\xBFSave time: 05.12.2026 17.30.00\nNotes: run 3\n"));

        writeRows(rec, 0, 10);
        QVERIFY(rec.tick(titles()));
        QCOMPARE(dataRows(readAll(path)).size(), 11);
        writeRows(rec, 10, 5);
        QVERIFY(rec.stop());
        QVERIFY(!rec.isOpen());
        const QList<QByteArray> rows = dataRows(readAll(path));
        QCOMPARE(rows.size(), 16);
        const QByteArray time =
            QDateTime::fromMSecsSinceEpoch(1796481000014).toString(Qt::ISODateWithMs).toLatin1();
        QCOMPARE(rows[14], time + ";0.014;14.0000;0.0000;0.0000;0.0000");
        QCOMPARE(rows[15], QByteArray());
    }

    // Rows whose numbers take Qt's text (other digits, or beyond the formatter's own range) reach
    // the file whole and in turn with the others.
    void rowsInQtsTextReachTheFile_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("large values") << QLocale::c();
        QTest::newRow("Arabic digits") << QLocale(QLocale::Arabic, QLocale::Egypt);
    }
    void rowsInQtsTextReachTheFile()
    {
        QFETCH(QLocale, locale);
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        CsvRecordingFile rec(locale);
        QVERIFY(rec.start(m_data, kStart, "n", titles()));
        const auto rowValues = [](int i) {
            return std::array<float, 4>{float(i), i % 2 != 0 ? 1e9f : 1.5f, -2.25f, 0.0f};
        };
        const int rows = 6;
        for (int i = 0; i < rows; ++i)
            rec.writeRow(1796481000000 + i, i / 1000.0, rowValues(i), kAllSaved, 4);
        QVERIFY(rec.stop());

        const QList<QByteArray> written = dataRows(readAll(rec.fileName()));
        QCOMPARE(written.size(), rows + 1);
        QCOMPARE(written.last(), QByteArray());
        for (int i = 0; i < rows; ++i) {
            QStringList expected{
                QDateTime::fromMSecsSinceEpoch(1796481000000 + i).toString(Qt::ISODateWithMs),
                locale.toString(i / 1000.0, 'f', 3)};
            for (float value : rowValues(i))
                expected << locale.toString(double(value), 'f', 4);
            QCOMPARE(QString::fromUtf8(written[i]), expected.join(';'));
        }
    }

    // Rows that come faster than the ticks take them reach the disk once the buffer holds
    // kPushBytes: its memory stays bounded, and the file always ends on a whole row.
    void rowsReachTheDiskWhenTheBufferFills()
    {
        CsvRecordingFile rec(QLocale::c());
        QVERIFY(rec.start(m_data, kStart, "burst", titles()));
        const QString path = rec.fileName();
        const qint64 header = QFileInfo(path).size();
        const int rows = int(3 * CsvRecordingFile::kPushBytes / 60);
        writeRows(rec, 0, rows);
        const QByteArray pushed = readAll(path);
        QVERIFY2(pushed.size() - header >= 2 * CsvRecordingFile::kPushBytes,
                 qPrintable(QString::number(pushed.size())));
        QVERIFY(pushed.endsWith('\n'));
        QVERIFY(rec.tick(titles()));
        QCOMPARE(dataRows(readAll(path)).size(), rows + 1);
        QVERIFY(rec.stop());
    }

    // Nothing is allocated per row, in a locale with one-byte signs and in one with longer
    // ones, the push to the disk included: only a new second's date-time text and the tick may.
    void rowsAllocateNothing_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("Turkish") << QLocale(QLocale::Turkish, QLocale::Turkey);
        QTest::newRow("Swedish") << QLocale(QLocale::Swedish, QLocale::Sweden);
    }
    void rowsAllocateNothing()
    {
        QFETCH(QLocale, locale);
        if (!kolix::test::kCountsAllocations)
            QSKIP("AddressSanitizer owns malloc: allocations are not counted");
        CsvRecordingFile rec(locale);
        QVERIFY(rec.start(m_data, kStart, "n", titles()));
        const qint64 second = 1796481000000;
        rec.writeRow(second, 0.0, {}, kAllSaved, 4);
        const int rows = int(2 * CsvRecordingFile::kPushBytes / 60);
        const long long before = kolix::test::allocations();
        for (int i = 0; i < rows; ++i)
            rec.writeRow(second + i % 1000, i / 1000.0, {float(i) * 0.37f, -float(i), 1e5f, 0.0f},
                         kAllSaved, 4);
        QCOMPARE(kolix::test::allocations() - before, 0);
        QVERIFY(QFileInfo(rec.fileName()).size() > CsvRecordingFile::kPushBytes);
        QVERIFY(rec.stop());
    }

    // A push between two ticks that the disk refuses ends the part on its last whole row at
    // once; nothing is written after it, and the failure is told by whichever comes next:
    // the tick, the stop, or a new start.
    void failedPushIsToldNext_data()
    {
        QTest::addColumn<QString>("teller");
        QTest::newRow("tick") << "tick";
        QTest::newRow("stop") << "stop";
        QTest::newRow("start") << "start";
    }
    void failedPushIsToldNext()
    {
        QFETCH(QString, teller);
        CsvRecordingFile rec(QLocale::c());
        QVERIFY(rec.start(m_data, kStart, "n", titles()));
        const QString path = rec.fileName();
        {
            FileSizeLimit limit(CsvRecordingFile::kPushBytes / 2);
            const int rows = int(2 * CsvRecordingFile::kPushBytes / 60);
            writeRows(rec, 0, rows);
            QVERIFY(!rec.isOpen());
            const QByteArray cut = readAll(path);
            writeRows(rec, rows, 100);
            QCOMPARE(readAll(path), cut);
        }
        const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
        if (teller == "tick")
            QVERIFY(!rec.tick(titles()));
        else if (teller == "stop")
            QVERIFY(!rec.stop());
        else
            QVERIFY(!rec.start(m_data, kStart.addSecs(60), "next", titles()));
        QCOMPARE(rec.errorString(), path + ": " + reason);
        // Told once.
        QVERIFY(rec.stop());

        const QByteArray bytes = readAll(path);
        QVERIFY2(bytes.endsWith('\n'), bytes.right(80).constData());
        const QList<QByteArray> rows = dataRows(bytes);
        QVERIFY(rows.size() > 1000);
        for (int i = 0; i < rows.size() - 1; ++i)
            QCOMPARE(rows[i].split(';').value(2), QByteArray::number(i) + ".0000");
        QVERIFY(rec.start(m_data, kStart.addSecs(120), "again", titles()));
        QVERIFY(rec.stop());
    }

    // Two recordings started within one second: the second never empties the first.
    void quickRestartKeepsEarlierRecording()
    {
        CsvRecordingFile rec(QLocale::c());
        QVERIFY(rec.start(m_data, kStart, "first", titles()));
        writeRows(rec, 0, 3);
        QVERIFY(rec.stop());
        const QString first = m_data + "/05.12.2026 17.30.00_Save_part_0.csv";
        const QByteArray firstBytes = readAll(first);

        QVERIFY(rec.start(m_data, kStart, "second", titles()));
        QCOMPARE(rec.fileName(), m_data + "/05.12.2026 17.30.00 (2)_Save_part_0.csv");
        QVERIFY(rec.stop());
        QCOMPARE(readAll(first), firstBytes);
        QVERIFY(readAll(m_data + "/05.12.2026 17.30.00 (2)_Save_part_0.csv")
                    .startsWith("\xEF\xBB\xBFSave time: 05.12.2026 17.30.00 (2)\nNotes: second\n"));

        // A leftover later part of an old recording also blocks its save time.
        QFile::remove(first);
        QFile stray(m_data + "/05.12.2026 17.30.00_Save_part_1.csv");
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.close();
        QVERIFY(rec.start(m_data, kStart, "third", titles()));
        QCOMPARE(rec.saveTimeText(), QStringLiteral("05.12.2026 17.30.00 (3)"));
    }

    // Parts continue under the same save time with a full header; no row is lost or split.
    void rollOver_data()
    {
        QTest::addColumn<bool>("forcedFromOutside");
        QTest::newRow("limit reached by rows") << false;
        QTest::newRow("size forced from outside") << true;
    }
    void rollOver()
    {
        QFETCH(bool, forcedFromOutside);
        CsvRecordingFile rec(QLocale::c());
        if (!forcedFromOutside)
            rec.setPartSizeLimit(3000);
        QVERIFY(rec.start(m_data, kStart, "notes", titles()));
        int written = 0;
        for (int second = 0; second < 6; ++second) {
            writeRows(rec, written, 40);
            written += 40;
            if (forcedFromOutside && second % 2 == 1)
                QVERIFY(QFile::resize(rec.fileName(), CsvRecordingFile::kPartSizeLimit + 1));
            QVERIFY(rec.tick(second == 4 ? titles("mV") : titles()));
        }
        const int lastPart = rec.partNumber();
        QVERIFY(rec.stop());
        QVERIFY(lastPart >= 2);

        QList<QByteArray> rows;
        QByteArray firstHeader;
        for (int part = 0; part <= lastPart; ++part) {
            QByteArray bytes =
                readAll(m_data + QStringLiteral("/05.12.2026 17.30.00_Save_part_%1.csv").arg(part));
            if (forcedFromOutside && bytes.contains('\0'))
                bytes.truncate(bytes.indexOf('\0')); // drop the forced padding
            QVERIFY2(bytes.endsWith('\n'), "a part ends with a complete row");
            const QList<QByteArray> lines = bytes.split('\n');
            const QByteArray header = lines.mid(0, 5).join('\n');
            if (part == 0)
                firstHeader = header;
            QVERIFY(header.startsWith("\xEF\xBB\xBFSave time: 05.12.2026 17.30.00\nNotes: notes"));
            QVERIFY(header.contains("Channel 1 [V]") || header.contains("Channel 1 [mV]"));
            rows += dataRows(bytes).mid(0, lines.size() - 6);
        }
        QCOMPARE(rows.size(), written);
        for (int i = 0; i < written; ++i)
            QCOMPARE(rows[i].split(';').value(2),
                     QLocale::c().toString(double(i), 'f', 4).toLatin1());
    }

    // A header alone above the limit (only a limit smaller than any header makes one): a part
    // is continued as long as it holds nothing but its header, so the recording never opens
    // part after part of headers.
    void headerAboveTheLimitNeverRollsOverAlone()
    {
        CsvRecordingFile rec(QLocale::c());
        rec.setPartSizeLimit(100);
        QVERIFY(rec.start(m_data, kStart, "notes", titles()));
        QVERIFY(QFileInfo(rec.fileName()).size() > 100);
        for (int second = 0; second < 5; ++second)
            QVERIFY(rec.tick(titles()));
        QCOMPARE(rec.partNumber(), 0);

        writeRows(rec, 0, 3);
        QVERIFY(rec.tick(titles()));
        QCOMPARE(rec.partNumber(), 1);
        for (int second = 0; second < 5; ++second)
            QVERIFY(rec.tick(titles()));
        QCOMPARE(rec.partNumber(), 1);
        writeRows(rec, 3, 3);
        QVERIFY(rec.tick(titles()));
        QCOMPARE(rec.partNumber(), 2);
        QVERIFY(rec.stop());
        QCOMPARE(QDir(m_data).entryList(QDir::Files).size(), 3);
        QCOMPARE(dataRows(readAll(m_data + "/05.12.2026 17.30.00_Save_part_1.csv")).size(), 4);
    }

    // Notes, names and units longer than any page takes (from a caller other than the page, a
    // settings file, the device) would make every part's header larger than the limit: each
    // part would then roll over at the first tick with a row in it. The header holds what the
    // pages take, and a recording keeps to one part until its rows fill it.
    void oversizedHeaderTextsKeepOnePart_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::newRow("notes") << QString(5000, u'n') << "A"
                               << "V";
        QTest::newRow("name") << "notes" << QString(5000, u'x') << "V";
        QTest::newRow("unit") << "notes"
                              << "A" << QString(5000, u'u');
    }
    void oversizedHeaderTextsKeepOnePart()
    {
        QFETCH(QString, notes);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        ChannelTitles t = titles();
        t.names[1] = name;
        t.units[1] = unit;
        CsvRecordingFile rec(QLocale::c());
        rec.setPartSizeLimit(3000);
        QVERIFY(rec.start(m_data, kStart, notes, t));
        for (int second = 0; second < 5; ++second) {
            writeRows(rec, 3 * second, 3);
            QVERIFY(rec.tick(t));
        }
        QCOMPARE(rec.partNumber(), 0);
        QVERIFY(rec.stop());
        const QList<QByteArray> lines =
            readAll(m_data + "/05.12.2026 17.30.00_Save_part_0.csv").split('\n');
        QCOMPARE(lines[1], "Notes: " + notes.left(kMaxNotesLength).toUtf8());
        QCOMPARE(lines[3].split(';').value(3),
                 (name.left(10) + " [" + unit.left(4) + "]").toUtf8());
        QCOMPARE(lines.size(), 5 + 15 + 1);
    }

    void failuresAreReported_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("data folder unusable") << "folder";
        QTest::newRow("next part cannot be created") << "part";
        QTest::newRow("disk full while writing") << "full";
        QTest::newRow("disk full at the header") << "fullAtStart";
    }
    void failuresAreReported()
    {
        QFETCH(QString, failure);
        CsvRecordingFile rec(QLocale::c());
        QString folder = m_data;
        QString failingPath = m_data + "/05.12.2026 17.30.00_Save_part_0.csv";
        if (failure == "folder") {
            folder = m_data + "/Data";
            QFile notAFolder(folder);
            QVERIFY(notAFolder.open(QIODevice::WriteOnly));
            failingPath = folder + "/05.12.2026 17.30.00_Save_part_0.csv";
        }
        std::optional<FileSizeLimit> limit;
        if (failure == "fullAtStart")
            limit.emplace(50);
        const bool started = rec.start(folder, kStart, "n", titles());
        if (failure == "folder" || failure == "fullAtStart") {
            QVERIFY(!started);
        } else {
            QVERIFY(started);
            rec.setPartSizeLimit(100);
            if (failure == "part") {
                failingPath = m_data + "/05.12.2026 17.30.00_Save_part_1.csv";
                QVERIFY(QDir().mkdir(failingPath));
            } else {
                limit.emplace(4000);
            }
            writeRows(rec, 0, 1000); // more than the stream buffers before it writes
            QVERIFY(!rec.tick(titles()));
        }
        limit.reset();
        QVERIFY(!rec.isOpen());
        QVERIFY2(rec.errorString().startsWith(failingPath + ": "), qPrintable(rec.errorString()));
        QVERIFY(rec.errorString().size() > failingPath.size() + 2);

        // Nothing of the failed recording leaks into the next one.
        QVERIFY(rec.start(m_data, kStart.addSecs(60), "next", titles()));
        QVERIFY(rec.stop());
        const QByteArray next = readAll(m_data + "/05.12.2026 17.31.00_Save_part_0.csv");
        QVERIFY2(next.startsWith("\xEF\xBB\xBFSave time: 05.12.2026 17.31.00\nNotes: next\n"),
                 next.left(80).constData());
        QCOMPARE(next.count('\n'), 5);
    }

    // A disk that fills up during a recording, at the start of one or at the roll-over: the
    // reason given is the system's, a part ends on its last whole row, and a part that could
    // not take a row (nor a start tried again on the full disk) leaves no file behind. A
    // file-size limit gives the same short writes as a full disk (with its own reason), where
    // no small file system may be mounted.
    void fullDiskEndsOnWholeRows_data()
    {
        QTest::addColumn<bool>("smallDisk");
        QTest::addColumn<QString>("when");
        for (const bool smallDisk : {false, true}) {
            const char* disk = smallDisk ? "small file system" : "file-size limit";
            for (const char* when : {"while writing rows", "at the next part", "at the start"})
                QTest::addRow("%s, %s", disk, when) << smallDisk << QString(when);
        }
    }
    void fullDiskEndsOnWholeRows()
    {
        QFETCH(bool, smallDisk);
        QFETCH(QString, when);
        const QString folder = m_data + "/Data";
        QVERIFY(QDir().mkpath(folder));
        std::optional<SmallDisk> disk;
        if (smallDisk) {
            disk.emplace(folder, 16 * 1024);
            if (!disk->mounted())
                QSKIP("no file system of its own may be mounted here");
        }
        const QString reason = QString::fromLocal8Bit(std::strerror(smallDisk ? ENOSPC : EFBIG));
        std::optional<FileSizeLimit> limit;
        const auto diskFull = [&](qint64 roomAbove) {
            if (smallDisk)
                fillDisk(folder);
            else
                limit.emplace(rlim_t(roomAbove));
        };

        CsvRecordingFile rec(QLocale::c());
        const QString part0 = folder + "/05.12.2026 17.30.00_Save_part_0.csv";
        QString failingPath = part0;
        int written = 0;
        if (when == "at the start") {
            diskFull(50);
            QVERIFY(!rec.start(folder, kStart, "n", titles()));
        } else {
            QVERIFY(rec.start(folder, kStart, "n", titles()));
            writeRows(rec, 0, 10);
            written = 10;
            QVERIFY(rec.tick(titles()));
            if (when == "at the next part") {
                failingPath = folder + "/05.12.2026 17.30.00_Save_part_1.csv";
                diskFull(50);
                rec.setPartSizeLimit(100);
                QVERIFY(!rec.tick(titles()));
            } else {
                diskFull(QFileInfo(part0).size() + 4000);
                bool writing = true;
                for (int tick = 0; tick < 200 && writing; ++tick) {
                    writeRows(rec, written, 50);
                    written += 50;
                    writing = rec.tick(titles());
                }
                QVERIFY(!writing);
            }
        }
        QVERIFY(!rec.isOpen());
        if (when != "at the start") {
            const QByteArray bytes = readAll(part0);
            QVERIFY2(bytes.endsWith('\n'), bytes.right(80).constData());
            const QList<QByteArray> rows = dataRows(bytes);
            QVERIFY(rows.size() > 10 && rows.size() <= written + 1);
            for (int i = 0; i < rows.size() - 1; ++i)
                QCOMPARE(rows[i].split(';').mid(2), (QByteArrayList{QByteArray::number(i) + ".0000",
                                                                    "0.0000", "0.0000", "0.0000"}));
        }
        if (when != "while writing rows")
            QVERIFY2(!QFile::exists(failingPath), "a part without rows was left");
        QCOMPARE(rec.errorString(), failingPath + ": " + reason);

        // Started again on the disk that is still full: refused, and no empty file is left.
        if (!smallDisk)
            limit.emplace(50); // a limit per file leaves room for a new file's header
        QVERIFY(!rec.start(folder, kStart.addSecs(60), "again", titles()));
        const QString again = folder + "/05.12.2026 17.31.00_Save_part_0.csv";
        QCOMPARE(rec.errorString(), again + ": " + reason);
        QVERIFY2(!QFile::exists(again), "a retry left an empty file");
    }

    // A process killed in the middle of a recording leaves a file that ends with the last
    // complete row of the last tick.
    void killedProcessLeavesReadableFile()
    {
        const QString path = m_data + "/05.12.2026 17.30.00_Save_part_0.csv";
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            CsvRecordingFile rec(QLocale::c());
            if (!rec.start(m_data, kStart, "killed", titles()))
                _exit(3);
            writeRows(rec, 0, 500);
            rec.tick(titles());
            writeRows(rec, 500, 100); // still in the stream's buffer
            raise(SIGKILL);
            _exit(4);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        const QByteArray bytes = readAll(path);
        QVERIFY(bytes.endsWith('\n'));
        const QList<QByteArray> rows = dataRows(bytes);
        QCOMPARE(rows.size(), 501);
        QVERIFY(rows[499].startsWith(
            QDateTime::fromMSecsSinceEpoch(1796481000499).toString(Qt::ISODateWithMs).toLatin1()));
    }
};

int main(int argc, char** argv)
{
    kolix::test::enterPrivateMounts();
    QCoreApplication app(argc, argv);
    TestCsvRecordingFile test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_csv_recording_file.moc"
