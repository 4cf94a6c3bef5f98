// Replaying a recording on the post-processing plot.
#include "customplotitem.h"

#include "csv_recording_reader.h"

#include <QDebug>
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
    if (aCSVFilePath.isEmpty())
        return;
    if (csvFile.isOpen())
        return;
    csvFile.setFileName(aCSVFilePath);
    // Binary mode: the reader drops a '\r' before a line end itself.
    if (!csvFile.open(QIODevice::ReadOnly))
        return;

    CsvRecordingReader reader(QLocale::system(),
                              {isCh1Selected, isCh2Selected, isCh3Selected, isCh4Selected});
    const CsvRecording recording = reader.read(csvFile);
    csvFile.close();
    if (recording.refusal == CsvRecording::Refusal::FileTooLarge) {
        // Not a recording part: the plot keeps what it shows.
        qWarning().noquote() << QStringLiteral("CustomPlotItem: %1 not loaded: larger than %2 "
                                               "bytes, the most a recording part holds")
                                    .arg(aCSVFilePath)
                                    .arg(CsvRecordingReader::kMaxFileBytes);
        return;
    }
    clearPreviousData();

    const int graphs = std::min(plot->graphCount(), kRecordedChannels);
    for (int i = 0; i < graphs; ++i) {
        if (!recording.channels[size_t(i)].isEmpty())
            plot->graph(i)->data()->set(recording.channels[size_t(i)], true);
    }
    if (recording.skippedRows > 0)
        qWarning().noquote() << QStringLiteral("CustomPlotItem: %1 rows without a valid time "
                                               "skipped in %2")
                                    .arg(recording.skippedRows)
                                    .arg(aCSVFilePath);

    if (recording.refusal == CsvRecording::Refusal::LineTooLong)
        qWarning().noquote() << QStringLiteral("CustomPlotItem: %1 read up to line %2 only: the "
                                               "line is longer than %3 bytes")
                                    .arg(aCSVFilePath)
                                    .arg(recording.refusedLine)
                                    .arg(CsvRecordingReader::kMaxLineBytes);

    setLegendNames(ch1Name, ch2Name, ch3Name, ch4Name, QString());
    plot->rescaleAxes(false);
    scheduleRender();
}
