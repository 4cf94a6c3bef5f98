// Fuzz entry point for the recording pre-scan: whatever bytes a picked file holds, the scan
// reads at most its six lines, each within the line limit, and a refusal names nothing.
#include "viewmodels/csv_prescan.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QIODevice::OpenMode mode : std::initializer_list<QIODevice::OpenMode>{
             QIODevice::ReadOnly, QIODevice::ReadOnly | QIODevice::Text}) {
        QBuffer buffer(&bytes);
        buffer.open(mode);
        const kolix::viewmodels::CsvChannelScan scan = kolix::viewmodels::scanCsvChannels(buffer);
        check(buffer.pos() <= 6 * (kolix::viewmodels::kMaxRecordingLineBytes + 2));
        for (int ch = 0; ch < 4; ++ch) {
            check(scan.names[ch].size() <= kolix::viewmodels::kMaxRecordingLineBytes);
            if (!scan.error.isEmpty())
                check(scan.names[ch].isEmpty() && !scan.present[ch]);
        }
    }
    return 0;
}
