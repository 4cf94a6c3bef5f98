#pragma once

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

// Length of the range list of an input type (0 DC voltage, 1 current, 2 bridge,
// 3 thermocouple, 4 RTD or resistor) with its thermocouple or RTD sub-type; 0 for a type or a
// thermocouple without a list.
int rangeCodeCount(int inputType, int sensorSubType);

} // namespace kolix::protocol
