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
    }
    return 0.0f;
}

} // namespace kolix::emu
