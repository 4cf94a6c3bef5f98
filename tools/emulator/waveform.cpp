/*
 * Channel values computed from the record index. A ramp adds slope per record. A sine uses t = n /
 * rateHz; example: rate 100, index 25, 1 Hz gives t 0.25 and value offset + amplitude.
 */
#include "tools/emulator/waveform.h"

#include <cmath>
#include <numbers>

namespace kolix::emu {

float Waveform::valueAt(quint64 recordIndex, int rateHz) const
{
    const auto n = static_cast<double>(recordIndex);
    switch (kind) {
    case Kind::Constant:
        return static_cast<float>(offset);
    case Kind::Ramp:
        return static_cast<float>(offset + slope * n);
    case Kind::Sine: {
        const double t = rateHz > 0 ? n / rateHz : 0.0;
        return static_cast<float>(offset +
                                  amplitude * std::sin(2.0 * std::numbers::pi * frequencyHz * t));
    }
    case Kind::SampleClock:
        break;
    }
    return 0.0f;
}

float Waveform::sampleClockValue(qint64 wallMs)
{
    // C++ % keeps the dividend's sign, so -1 gives -1, which is shifted to 999999.
    const qint64 r = wallMs % kSampleClockModulus;
    return static_cast<float>(r < 0 ? r + kSampleClockModulus : r);
}

} // namespace kolix::emu
