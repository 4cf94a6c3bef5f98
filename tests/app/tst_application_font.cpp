// The user's font settings applied to the program font at start-up.
#include "app/application_font.h"

#include <QTest>

class ApplicationFontTest : public QObject
{
    Q_OBJECT

private slots:
    // Rows with pixelSize -1 are point-sized and compare points; for example 11 px at 150% is 16.5
    // and expects 17, 13 px at 90% is 11.7 and expects 12, and 9 pt at 150% keeps the fraction,
    // 13.5.
    void sizeAndFamily_data()
    {
        QTest::addColumn<int>("pixelSize");    // -1: the font is sized in points
        QTest::addColumn<double>("pointSize"); // used when pixelSize is -1
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("expectedPixels");
        QTest::addColumn<double>("expectedPoints");
        QTest::addColumn<QString>("expectedFamily");
        QTest::newRow("untouched") << 12 << 0.0 << "" << 100 << false << 12 << 0.0 << "Base";
        QTest::newRow("12 px at 150%") << 12 << 0.0 << "" << 150 << true << 18 << 0.0 << "Base";
        QTest::newRow("11 px at 150% rounds half up")
            << 11 << 0.0 << "" << 150 << true << 17 << 0.0 << "Base";
        QTest::newRow("13 px at 90% rounds down")
            << 13 << 0.0 << "" << 90 << true << 12 << 0.0 << "Base";
        QTest::newRow("9 pt at 150%") << -1 << 9.0 << "" << 150 << true << -1 << 13.5 << "Base";
        QTest::newRow("installed family")
            << 12 << 0.0 << "Installed" << 100 << true << 12 << 0.0 << "Installed";
        // A family missing from the installed list leaves the base family and reports no change at
        // 100%.
        QTest::newRow("missing family, size kept")
            << 12 << 0.0 << "X" << 100 << false << 12 << 0.0 << "Base";
        // Lookup is case-sensitive, so the family is kept, yet the size still scales: 12 px at
        // 110% is 13.2, giving 13, so the row counts as changed.
        QTest::newRow("family compared with case")
            << 12 << 0.0 << "installed" << 110 << true << 13 << 0.0 << "Base";
    }

    void sizeAndFamily()
    {
        QFETCH(int, pixelSize);
        QFETCH(double, pointSize);
        QFETCH(QString, family);
        QFETCH(int, percent);
        QFETCH(bool, changed);
        QFETCH(int, expectedPixels);
        QFETCH(double, expectedPoints);
        QFETCH(QString, expectedFamily);

        QFont base(QStringLiteral("Base"));
        // A point-sized QFont reports pixelSize -1, which is what the point rows expect.
        if (pixelSize > 0) {
            base.setPixelSize(pixelSize);
        } else {
            base.setPointSizeF(pointSize);
        }
        const QStringList installed{QStringLiteral("Installed"), QStringLiteral("Other")};
        const bool missing = !family.isEmpty() && !installed.contains(family);
        // The warning is expected only for a non-empty name absent from the list, and its text
        // must match exactly or the test fails.
        if (missing) {
            QTest::ignoreMessage(
                QtWarningMsg,
                qPrintable(
                    "GUI: kayitli yazi tipi bulunamadi, sistem varsayilani kullanilacak: \"" +
                    family + "\""));
        }
        const auto choice = kolix::app::applyFontSettings(base, family, percent, installed);
        QCOMPARE(choice.changed, changed);
        QCOMPARE(choice.font.family(), expectedFamily);
        QCOMPARE(choice.font.pixelSize(), expectedPixels);
        // A pixel-sized font reports a point size of -1, so points are compared only for
        // point-sized rows.
        if (expectedPixels < 0) {
            QCOMPARE(choice.font.pointSizeF(), expectedPoints);
        }
    }
};

QTEST_MAIN(ApplicationFontTest)
#include "tst_application_font.moc"
