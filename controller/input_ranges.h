#pragma once

#include "protocol/range_codes.h"

#include <QChar>
#include <QString>
#include <QStringList>

// Range tables of the four analog inputs, the labels of their range lists and the automatic
// range choice. The position of an entry in a list is the range code the device takes.
namespace kolix::controller {

enum InputType : int
{
    DcVoltage = 0,
    Current = 1,
    Bridge = 2,
    Thermocouple = 3,
    RtdResistor = 4
};

inline constexpr int kBridgeTypeStrainGauge = 1;
inline constexpr int kRtdSubTypeResistor = 2;
inline constexpr int kLastBridgeRangeCode = protocol::kBridgeRangeCount - 1;

// What a channel's range list depends on, taken from its settings (texts parsed in the C locale).
struct ChannelRangeInputs
{
    float xmin = 0, ymin = 0, xmax = 1, ymax = 1;
    QString unit;
    float shuntOhm = 0;
    int bridgeType = 0;
    int rtdType = 0;
    int strainType = 0;
    float gaugeFactor = 1;
    float transverseRatio = 1;
};

// A number text as the device is sent it (protocol::readDeviceNumber); text that is no such
// number counts as 0.
float parseDeviceNumber(const QString& text);

// The range list of one input type for a channel's current settings; unknown type -> empty.
QStringList rangeLabels(int inputType, const ChannelRangeInputs& channel);

// Micro-strain per volt of bridge output at 5 V excitation for a strain configuration.
float strainFactor(int strainType, float gaugeFactor, float transverseRatio);

QStringList populateComboBoxModelForDCVoltage(float xmin, float ymin, float xmax, float ymax,
                                              const QString& unit);
QStringList populateComboBoxModelForCurrent(float xmin, float ymin, float xmax, float ymax,
                                            float shuntOhm, const QString& unit);
QStringList populateComboBoxModelForBridgeRatiometric(float xmin, float ymin, float xmax,
                                                      float ymax, const QString& unit);
QStringList populateComboBoxModelForBridgeStrain(float k, QChar sign, const QString& unit);

// Smallest range code whose full scale holds vref, or -1. For a current input vref is in mA
// and the channel's shunt resistor turns it into the mV the table holds.
int autoRangeIndex(int inputType, float vref, float shuntOhm);

// Text the user edits for an x scaling value read from the device. A bridge channel holds
// V/V on the device and shows mV/V, unless the value is out of the V/V field (|v| > 0.1):
// then it is shown as stored and *conversionSkipped is set.
QString scalingDisplayText(uint inputType, float value, bool* conversionSkipped = nullptr);

// A value's text in the C locale, 'g' with 6 digits, no group separators.
QString deviceNumberText(double value);

} // namespace kolix::controller
