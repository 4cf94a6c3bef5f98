#pragma once

#include <algorithm>

// How many ranges each input type offers the device. A range code is a position in its input
// type's list; the labels, the automatic choice and the check of a stored code all take the
// lengths from here.
namespace kolix::protocol {

inline constexpr int kVoltageRangeCount = 9;      // 1 mV ... 10 V, also the current shunt's mV
inline constexpr int kBridgeRangeCount = 5;       // ratiometric and strain gauge alike
inline constexpr int kResistorRangeCount = 9;     // 10 ... 100000 ohm
inline constexpr int kThermocoupleBandCount = 6;  // E, J, K
inline constexpr int kThermocoupleTBandCount = 5; // T
inline constexpr int kRtdBandCount = 3;           // PT 100, PT 1000
// A range code within it belongs to some input type's list: one kept from a type the user has
// left is kept on purpose, for when the channel goes back to that type.
inline constexpr int kLongestRangeCount =
    std::max({kVoltageRangeCount, kBridgeRangeCount, kResistorRangeCount, kThermocoupleBandCount,
              kThermocoupleTBandCount, kRtdBandCount});

// Length of the range list of an input type (0 DC voltage, 1 current, 2 bridge,
// 3 thermocouple, 4 RTD or resistor) with its thermocouple or RTD sub-type; 0 for a type or a
// thermocouple without a list.
int rangeCodeCount(int inputType, int sensorSubType);

// The entry the analog inputs page shows for a stored range code, and so the one the device is
// sent: a code beyond the list of the channel's input type (kept from a type the user has left)
// shows as the list's last entry.
int shownRangeCode(int inputType, int sensorSubType, int rangeCode);

// The same for a thermocouple or RTD sub-type: a thermocouple's sub-type kept on an RTD channel
// shows as the RTD list's first entry, PT 100, whose bands its range list shows (as for every
// RTD sub-type but the resistor). Other input types have no sub-type list.
int shownSensorSubType(int inputType, int sensorSubType);

} // namespace kolix::protocol
