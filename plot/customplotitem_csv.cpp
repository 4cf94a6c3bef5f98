// Replaying a recording on the post-processing plot.
#include "customplotitem.h"

#include "csv_recording_reader.h"
#include "recording_open.h"

#include <QDebug>
#include <QFileInfo>
#include <qcustomplot.h>

using namespace kolix::plot;

void CustomPlotItem::processCSVFile(const QString& aCSVFilePath, const QString& ch1Name,
                                    const QString& ch2Name, const QString& ch3Name,
                                    const QString& ch4Name, bool isCh1Selected, bool isCh2Selected,
                                    bool isCh3Selected, bool isCh4Selected)
{
    if (!plot)
        return;
    continueProcessingCSVFile(aCSVFilePath, ch1Name, ch2Name, ch3Name, ch4Name, isCh1Selected,
                              isCh2Selected, isCh3Selected, isCh4Selected);
}

void CustomPlotItem::continueProcessingCSVFile(const QString& aCSVFilePath, const QString& ch1Name,
                                               const QString& ch2Name, const QString& ch3Name,
                                               const QString& ch4Name, bool isCh1Selected,
                                               bool isCh2Selected, bool isCh3Selected,
                                               bool isCh4Selected)
{
    if (aCSVFilePath.isEmpty() || csvFile.isOpen())
        return;
    // Binary mode: the reader drops a '\r' before a line end itself.
    if (const QString refusal = openRecording(csvFile, aCSVFilePath); !refusal.isEmpty()) {
        refuseRecording(refusal);
        return;
    }

    CsvRecordingReader reader(QLocale::system(),
                              {isCh1Selected, isCh2Selected, isCh3Selected, isCh4Selected});
    const CsvRecording recording = reader.read(csvFile);
    const qint64 size = csvFile.size();
    csvFile.close();
    // A refused file leaves the plot showing what it showed. One without a row to show (stopped
    // within its first second, or every row unreadable) still replaces it: empty graphs under
    // its own names, the axes where they were.
    if (recording.tooLarge) {
        refuseRecording(RecordingRefusal::tooLarge(
            aCSVFilePath, std::max(size, CsvRecordingReader::kMaxFileBytes + 1),
            CsvRecordingReader::kMaxFileBytes));
        return;
    }
    if (recording.utf16) {
        refuseRecording(RecordingRefusal::utf16(aCSVFilePath));
        return;
    }
    clearPreviousData();

    const int graphs = std::min(plot->graphCount(), kRecordedChannels);
    for (int i = 0; i < graphs; ++i) {
        if (!recording.channels[size_t(i)].isEmpty())
            plot->graph(i)->data()->set(recording.channels[size_t(i)], true);
    }

    setLegendNames(ch1Name, ch2Name, ch3Name, ch4Name, QString());
    plot->rescaleAxes(false);
    scheduleRender();
    reportUnreadableData(aCSVFilePath, recording);
}

void CustomPlotItem::refuseRecording(const QString& why)
{
    qWarning().noquote() << "CustomPlotItem: recording not loaded -" << why;
    emit showWarningMessage(tr("Warning"), why);
}

// What could not be read is left out of the plot, never shown as 0; the user is told how much.
void CustomPlotItem::reportUnreadableData(const QString& path, const CsvRecording& recording)
{
    if (recording.skippedRows == 0 && recording.unreadableValues == 0)
        return;
    qWarning().noquote() << QStringLiteral("CustomPlotItem: %1: %2 rows left out (%3 longer than "
                                           "%4 bytes), %5 values unreadable")
                                .arg(path)
                                .arg(recording.skippedRows)
                                .arg(recording.longRows)
                                .arg(CsvRecordingReader::kMaxLineBytes)
                                .arg(recording.unreadableValues);
    QStringList lines{tr("Not all of %1 could be read.").arg(QFileInfo(path).fileName()),
                      QString()};
    if (recording.skippedRows > 0)
        lines << tr("Rows left out: %1").arg(recording.skippedRows);
    if (recording.unreadableValues > 0)
        lines << tr("Values left out (gaps in the lines): %1").arg(recording.unreadableValues);
    emit showWarningMessage(tr("Warning"), lines.join(QLatin1Char('\n')));
}
