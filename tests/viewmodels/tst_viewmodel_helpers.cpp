// The pure pieces behind the view models: graph export names, the recording pre-scan, the
// firmware file check and URL-or-path handling.
#include "viewmodels/csv_prescan.h"
#include "viewmodels/firmware_file_check.h"
#include "viewmodels/graph_export_name.h"
#include "viewmodels/local_path.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// Each helper is called directly on buffers, paths or strings. No controller or view model is
// made.
class ViewModelHelpersTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Makes a file of the given size, filled with zero bytes by resize. Only the name and size
    // matter to the firmware rows. Returns an empty path when the file cannot be made.
    QString makeFile(const QString& name, qint64 size)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) {
            return {};
        }
        return path;
    }

private slots:
    // An extension that already matches the filter is kept whatever its case. A path without one
    // gets the filter's, as "/g/plot" with "Bitmap (*.bmp)" gives "/g/plot.bmp". A different
    // extension gets the filter's appended, so "/g/plot.png" with a PDF filter gives
    // "/g/plot.png.pdf".
    void graphExportName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("upper-case png kept for an unknown filter") << "/g/plot.PNG"
                                                                   << "All files (*)"
                                                                   << "/g/plot.PNG";
        QTest::newRow("bitmap appended") << "/g/plot"
                                         << "Bitmap (*.bmp)"
                                         << "/g/plot.bmp";
        // The filter text itself is matched case-sensitively. "bitmap (*.BMP)" is not taken as
        // bitmap, so PNG is used.
        QTest::newRow("filter compared case-sensitively") << "/g/plot"
                                                          << "bitmap (*.BMP)"
                                                          << "/g/plot.png";
        QTest::newRow("jpeg") << "/g/plot"
                              << "JPEG (*.jpg)"
                              << "/g/plot.jpg";
        QTest::newRow("pdf kept in other case") << "/g/plot.Pdf"
                                                << "PDF (*.pdf)"
                                                << "/g/plot.Pdf";
        QTest::newRow("other extension gets the filter's") << "/g/plot.png"
                                                           << "PDF (*.pdf)"
                                                           << "/g/plot.png.pdf";
    }

    void graphExportName()
    {
        QFETCH(QString, path);
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        QCOMPARE(kolix::viewmodels::graphExportFileName(path, filter), expected);
    }

    // The scan takes the channel titles from the fourth line, after its two time columns, and
    // reads the sixth line as the first data row. A channel counts as present when its field
    // exists and is not empty.
    void csvPrescan_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<bool>>("present");
        const QByteArray head = "KOLIX-9RX\r\nnotes\r\nstart\r\n"
                                "Date;Time;Load [kg];Temp [C];Strain [ue];Volt [V]\r\n"
                                "units\r\n";
        const QStringList names{"Load [kg]", "Temp [C]", "Strain [ue]", "Volt [V]"};
        QTest::newRow("channels 1 and 3 hold values")
            << head + "2026-12-05;17:19:00,100;1,5;;2,5;\r\n"
            << names << QList<bool>{true, false, true, false};
        QTest::newRow("four fields leave channels 3 and 4 absent")
            << head + "2026-12-05;17:19:00,100;1,5;2,5\r\n"
            << names << QList<bool>{true, true, false, false};
        // A header with a single title leaves the other three names empty, while the data row
        // still shows all four channels.
        QTest::newRow("short header gives empty names")
            << QByteArray("a\nb\nc\nDate;Time;Load [kg]\nu\nd;t;1;2;3;4\n")
            << QStringList{"Load [kg]", "", "", ""} << QList<bool>{true, true, true, true};
        // With no data row, the names are still read but no channel is present.
        QTest::newRow("file ends before the data row")
            << QByteArray("a\nb\nc\nDate;Time;A;B;C;D\n") << QStringList{"A", "B", "C", "D"}
            << QList<bool>{false, false, false, false};
    }

    void csvPrescan()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, names);
        QFETCH(QList<bool>, present);
        QBuffer buffer(&content);
        // Text mode turns the CRLF endings into LF, so no title keeps a trailing carriage return.
        QVERIFY(buffer.open(QIODevice::ReadOnly | QIODevice::Text));
        const auto scan = kolix::viewmodels::scanCsvChannels(buffer);
        for (int ch = 0; ch < 4; ++ch) {
            QCOMPARE(scan.names[ch], names[ch]);
            QCOMPARE(scan.present[ch], present[ch]);
        }
    }

    // A line may be as long as the limit, not one byte longer.
    void csvPrescanLineLimit_data()
    {
        QTest::addColumn<int>("extra");
        QTest::addColumn<bool>("refused");
        QTest::newRow("at the limit") << 0 << false;
        QTest::newRow("one over") << 1 << true;
    }
    void csvPrescanLineLimit()
    {
        QFETCH(int, extra);
        QFETCH(bool, refused);
        const qsizetype length = kolix::viewmodels::kMaxRecordingLineBytes + extra;
        // The fourth line is built to exactly `length` bytes before its newline: "Time;Sample;"
        // followed by 'A's.
        QByteArray content = "a\nb\nc\nTime;Sample;" +
                             QByteArray(length - qsizetype(strlen("Time;Sample;")), 'A') +
                             "\nu\nd;t;1;2;3;4\n";
        QBuffer buffer(&content);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const auto scan = kolix::viewmodels::scanCsvChannels(buffer);
        QCOMPARE(!scan.error.isEmpty(), refused);
        // A refused scan reports no channel present, even though the data row holds values for all
        // four.
        QCOMPARE(scan.present[0], !refused);
    }

    // Images from 8192 to 49152 bytes are accepted, and the .bin suffix is matched in any case.
    // sizeKB is the size divided by 1024 and rounded up: 8191 gives 8, 20000 gives 20, and 49153
    // gives 49.
    void firmwareCheck_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("sizeKB");
        QTest::addColumn<QString>("reason");
        QTest::newRow("smallest image") << "a.bin" << qint64(8192) << false << true << 8 << "";
        QTest::newRow("largest image") << "b.bin" << qint64(49152) << false << true << 48 << "";
        QTest::newRow("capital suffix") << "c.BIN" << qint64(20000) << false << true << 20 << "";
        QTest::newRow("one byte short")
            << "d.bin" << qint64(8191) << false << false << 8
            << "File is too small for an application image (8 KB). It may be a bootloader or "
               "partial file.";
        QTest::newRow("one byte over")
            << "e.bin" << qint64(49153) << false << false << 49
            << "File is larger than the 48 KB application area (49 KB). This is not a valid "
               "KOLIX application image.";
        QTest::newRow("wrong suffix") << "f.hex" << qint64(20000) << false << false << 20
                                      << "Selected file is not a .bin firmware image.";
        // A file of valid size and suffix is still refused while a recording is running.
        QTest::newRow("recording refuses first")
            << "g.bin" << qint64(20000) << true << false << 20
            << "Recording is in progress. Stop the recording before updating the firmware.";
        QTest::newRow("missing file") << "missing.bin" << qint64(-1) << false << false << 0
                                      << "Selected file does not exist.";
    }

    void firmwareCheck()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(bool, recording);
        QFETCH(bool, ok);
        QFETCH(int, sizeKB);
        QFETCH(QString, reason);
        QString path = m_dir.filePath(name);
        // A size of -1 leaves the path pointing at a file that is never made, for the missing-file
        // row.
        if (size >= 0) {
            path = makeFile(name, size);
            QVERIFY(!path.isEmpty());
        }
        // The page hands over a file URL; a plain path is taken as it is.
        for (const QString& input : {QUrl::fromLocalFile(path).toString(), path}) {
            const QVariantMap result = kolix::viewmodels::checkFirmwareFile(input, recording);
            QCOMPARE(result.value("ok").toBool(), ok);
            QCOMPARE(result.value("fileName").toString(), name);
            QCOMPARE(result.value("sizeKB").toInt(), sizeKB);
            // The reason key is present only on a refusal. On success its lookup gives an empty
            // string, which matches the rows' "".
            QCOMPARE(result.contains("reason"), !ok);
            QCOMPARE(result.value("reason").toString(), reason);
        }
    }

    // A folder with an image's name is refused as if missing, with a size of 0.
    void firmwareCheckRefusesAFolderNamedLikeAnImage()
    {
        QVERIFY(QDir(m_dir.path()).mkpath("folder.bin"));
        const QVariantMap result =
            kolix::viewmodels::checkFirmwareFile(m_dir.filePath("folder.bin"), false);
        QCOMPARE(result.value("ok").toBool(), false);
        QCOMPARE(result.value("sizeKB").toInt(), 0);
        QCOMPARE(result.value("reason").toString(), QString("Selected file does not exist."));
    }

    // A file URL is decoded, so %20 becomes a space. A plain path and any other scheme come back
    // unchanged, and an empty input stays empty.
    void localPath_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("file url") << "file:///tmp/a%20b.txt"
                                  << "/tmp/a b.txt";
        QTest::newRow("plain path") << "/tmp/a b.txt"
                                    << "/tmp/a b.txt";
        QTest::newRow("other scheme kept") << "http://host/x.txt"
                                           << "http://host/x.txt";
        QTest::newRow("empty") << ""
                               << "";
    }

    void localPath()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(kolix::viewmodels::localPathOf(input), expected);
    }
};

// The helpers need no GUI, so the test runs under a GUI-less application.
QTEST_GUILESS_MAIN(ViewModelHelpersTest)
#include "tst_viewmodel_helpers.moc"
