// Fuzz entry point for the device's names and units on their way into every recording: the
// text fields of a configuration block as the device sent them, read as the controller keeps
// them, written into a recording's header (with notes from the rest of the input) and a row,
// and read back by the post-processing page's pre-scan and by the plot's reader. Whatever the
// device sends, the texts fit what the pages take, stay the same when sent back to the device,
// and a recording made with them is taken for one, with its column titles as they were written.
#include "controller/csv_format.h"
#include "plot/csv_recording_reader.h"
#include "protocol/configuration_block.h"
#include "viewmodels/csv_prescan.h"
#include "viewmodels/recording_check.h"

#include <QBuffer>
#include <QTextStream>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace kolix::protocol;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr int kTextBytes = kNameAndUnitFields * kTextFieldBytes; // the eight name and unit fields

// A block the controller accepts, with the given bytes as its name and unit fields.
QByteArray blockWithTexts(QByteArrayView texts)
{
    ConfigurationImage image;
    image.ints[int_slot::kFirmwareId] = 404;
    QByteArray block = encodeConfigurationBlock(image, {});
    std::memcpy(block.data() + kTextRegionOffset, texts.data(), size_t(texts.size()));
    return block;
}

// No control character, no line or paragraph separator, no non-character and no half of a
// surrogate pair.
bool printable(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph || c.isSurrogate() || c.isNonCharacter())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArray texts = input.first(std::min<qsizetype>(input.size(), kTextBytes)).toByteArray();
    texts.resize(kTextBytes, '\0');
    const QString notes =
        QString::fromUtf8(input.sliced(std::min<qsizetype>(input.size(), kTextBytes)));

    const QByteArray block = blockWithTexts(texts);
    check(checkConfigurationBlock(block) == BlockCheck::Accepted);
    kolix::measurement::ChannelTitles titles;
    std::array<QString, kNameAndUnitFields> kept;
    for (int j = 0; j < kNameAndUnitFields; ++j) {
        kept[size_t(j)] = readChannelText(block, j);
        check(kept[size_t(j)].size() <= (j < 4 ? kChannelNameLength : kChannelUnitLength));
        check(printable(kept[size_t(j)]));
    }
    for (int ch = 0; ch < 4; ++ch) {
        titles.names[size_t(ch)] = kept[size_t(ch)];
        titles.units[size_t(ch)] = kept[size_t(ch + 4)];
    }
    // Sent back to the device (an upload) and read again, the texts stay as they are.
    const QByteArray again = encodeConfigurationBlock(ConfigurationImage{}, kept);
    for (int j = 0; j < kNameAndUnitFields; ++j)
        check(readChannelText(again, j) == kept[size_t(j)]);

    // One part as the recorder writes it: the header and one row with channels 1 and 3.
    QByteArray file;
    {
        QBuffer out(&file);
        out.open(QIODevice::WriteOnly);
        QTextStream stream(&out);
        stream.setEncoding(QStringConverter::Utf8);
        kolix::measurement::writeCsvHeader(stream, QStringLiteral("05.12.2026 17.30.00"), notes,
                                           titles);
        kolix::measurement::CsvRowFormatter rows{QLocale::c()};
        rows.writeRow(stream, 1796481000000, 0.0, {1.5f, 0, -2.5f, 0}, {true, false, true, false},
                      4);
    }

    // Whatever the notes, the header stays far smaller than a part.
    check(file.size() < 4096);

    QBuffer head(&file);
    head.open(QIODevice::ReadOnly);
    check(kolix::viewmodels::checkRecordingHead(head) == kolix::viewmodels::RecordingProblem::None);
    head.seek(0);
    const kolix::viewmodels::CsvChannelScan scan = kolix::viewmodels::scanCsvChannels(head);
    check(scan.error.isEmpty());
    for (int ch = 0; ch < 4; ++ch) {
        // A ";" would split the title; it is the one character the header changes.
        QString title = titles.names[size_t(ch)] + QStringLiteral(" [") + titles.units[size_t(ch)] +
                        QLatin1Char(']');
        check(scan.names[size_t(ch)] == title.replace(u';', u' '));
        check(scan.present[size_t(ch)] == (ch == 0 || ch == 2));
    }

    QBuffer whole(&file);
    whole.open(QIODevice::ReadOnly);
    kolix::plot::CsvRecordingReader reader(QLocale::c(), {true, false, true, false});
    const kolix::plot::CsvRecording read = reader.read(whole);
    check(read.rows == 1 && read.skippedRows == 0 && read.unreadableValues == 0);
    check(read.channels[0].value(0).value == 1.5 && read.channels[2].value(0).value == -2.5);
    return 0;
}
