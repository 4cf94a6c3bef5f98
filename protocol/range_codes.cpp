/*
 * Gives the length of each input type's range list and maps stored range and sub-type codes to the
 * entries the pages show. rangeCodeCount passes an RTD's sub-type through shownSensorSubType
 * first, so an out-of-list sub-type counts as PT 100's three bands and the counting agrees with
 * what is shown.
 */
#include "protocol/range_codes.h"

namespace kolix::protocol {
namespace {

constexpr int kThermocoupleE = 0;
constexpr int kThermocoupleT = 3;
constexpr int kThermocoupleInput = 3;
constexpr int kRtdInput = 4;
constexpr int kRtdSubTypePt100 = 0;
constexpr int kRtdSubTypeResistor = 2;

} // namespace

int rangeCodeCount(int inputType, int sensorSubType)
{
    switch (inputType) {
    case 0:
    case 1:
        return kVoltageRangeCount;
    case 2:
        return kBridgeRangeCount;
    case kThermocoupleInput:
        // Only sub-types 0..3 form the thermocouple list; any other value yields no list.
        if (sensorSubType < kThermocoupleE || sensorSubType > kThermocoupleT)
            return 0;
        return sensorSubType == kThermocoupleT ? kThermocoupleTBandCount : kThermocoupleBandCount;
    case kRtdInput:
        return shownSensorSubType(inputType, sensorSubType) == kRtdSubTypeResistor
                   ? kResistorRangeCount
                   : kRtdBandCount;
    default:
        return 0;
    }
}

int shownRangeCode(int inputType, int sensorSubType, int rangeCode)
{
    const int count = rangeCodeCount(inputType, sensorSubType);
    // A code past the list clamps to its last entry. For example, bridge code 7 shows as 4. A
    // count of 0 leaves the code as it is.
    return count > 0 && rangeCode >= count ? count - 1 : rangeCode;
}

int shownSensorSubType(int inputType, int sensorSubType)
{
    // For example, thermocouple sub-type 3 kept on an RTD channel shows as 0 (PT 100).
    if (inputType == kRtdInput && sensorSubType > kRtdSubTypeResistor)
        return kRtdSubTypePt100;
    return sensorSubType;
}

} // namespace kolix::protocol
