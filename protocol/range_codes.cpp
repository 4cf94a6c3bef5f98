#include "protocol/range_codes.h"

namespace kolix::protocol {

int rangeCodeCount(int inputType, int sensorSubType)
{
    constexpr int kThermocoupleE = 0;
    constexpr int kThermocoupleT = 3;
    constexpr int kRtdSubTypeResistor = 2;
    switch (inputType) {
    case 0:
    case 1:
        return kVoltageRangeCount;
    case 2:
        return kBridgeRangeCount;
    case 3:
        if (sensorSubType < kThermocoupleE || sensorSubType > kThermocoupleT)
            return 0;
        return sensorSubType == kThermocoupleT ? kThermocoupleTBandCount : kThermocoupleBandCount;
    case 4:
        return sensorSubType == kRtdSubTypeResistor ? kResistorRangeCount : kRtdBandCount;
    default:
        return 0;
    }
}

} // namespace kolix::protocol
