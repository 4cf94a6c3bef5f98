// Fuzz entry point for the two inputs of the maintenance operations that come from outside:
// a calibration text file the user edited, and a status reply from the device. Whatever the
// bytes, the reader reports a sound result and a file it accepts survives a write and read.
#include "maintenance/calibration_text_file.h"
#include "protocol/calibration_block.h"
#include "protocol/status_dump_frame.h"

#include <QByteArrayView>
#include <QDateTime>

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace kolix::maintenance;
using namespace kolix::protocol;

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void checkCalibrationText(QByteArrayView text)
{
    const CalibrationParseResult parsed = parseCalibrationText(text);
    switch (parsed.error) {
    case CalibrationParseResult::Error::None: {
        for (const float value : parsed.values) {
            check(std::isfinite(value));
        }
        const QByteArray block = calibrationBlockFromValues(parsed.values);
        const CalibrationParseResult again = parseCalibrationText(
            formatCalibrationTextFile(block, QDateTime::fromSecsSinceEpoch(0), {}, 0));
        check(again.ok());
        // Equal as numbers: the text form writes negative zero as "0".
        check(again.values == parsed.values);
        break;
    }
    case CalibrationParseResult::Error::BadLine:
        check(parsed.line >= 1 && parsed.quotedLine.size() <= kQuotedLineLimit &&
              !parsed.quotedLine.isEmpty());
        break;
    case CalibrationParseResult::Error::DuplicateIndex:
        check(parsed.line >= 2 && parsed.index >= 0 && parsed.index < kCalibrationValueCount);
        break;
    case CalibrationParseResult::Error::MissingValues:
        check(parsed.missing >= 1 && parsed.missing <= kCalibrationValueCount);
        break;
    }
}

void checkStatusFrame(QByteArrayView frame)
{
    const auto decoded = decodeStatusDumpFrame(frame);
    if (!decoded) {
        return;
    }
    check(frame.size() == kStatusFrameShort || frame.size() == kStatusFrameLong);
    const qsizetype rows = deviceStatusRows(*decoded).size();
    check(rows == (frame.size() == kStatusFrameLong ? 10 : 9));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkCalibrationText(bytes);
    checkStatusFrame(bytes);
    return 0;
}
