/*
 * Builds the labels of each analog input's range list and picks its automatic range, from fixed
 * full-scale tables whose position is the range code. Voltage, current and ratiometric bridge
 * labels show a full scale as "± value unit", or, when the channel's linear scaling is on, the
 * scaled ends of that range. Strain labels multiply each bridge full scale by a micro-strain
 * factor, and thermocouple and RTD lists are fixed Celsius bands. autoRangeIndex walks the same
 * tables as the labels, so the code it returns names the label at that position. Numbers are
 * written in the C locale without group separators, whatever the user's locale.
 */
#include "controller/input_ranges.h"

#include "protocol/device_number.h"
#include "protocol/range_codes.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <cmath>

namespace kolix::controller {
namespace {

// Largest |value| read as V/V when a bridge scaling value is shown; a larger value is shown as
// stored.
constexpr float kBridgeVoltPerVoltLimit = 0.1f;

using protocol::kBridgeRangeCount;
using protocol::kResistorRangeCount;
using protocol::kRtdBandCount;
using protocol::kThermocoupleBandCount;
using protocol::kThermocoupleTBandCount;
using protocol::kVoltageRangeCount;

// Volts; the unscaled label of code 6 reads "± 1.5 V".
constexpr std::array<float, kVoltageRangeCount> kDcFullScaleV{0.001f, 0.015f, 0.035f, 0.075f, 0.15f,
                                                              0.5f,   1.5f,   5.0f,   10.0f};
// Millivolts across the shunt. With a shunt the label is in mA: 150 mV over 10 Ω gives "± 15 mA".
constexpr std::array<float, kVoltageRangeCount> kShuntFullScaleMv{
    1.0f, 15.0f, 35.0f, 75.0f, 150.0f, 500.0f, 1500.0f, 5000.0f, 10000.0f};
constexpr std::array<float, kBridgeRangeCount> kRatiometricFullScaleMvV{0.2f, 3.0f, 7.0f, 15.0f,
                                                                        30.0f};
// Volts of bridge output, multiplied by strainFactor() into the strain labels.
constexpr std::array<float, kBridgeRangeCount> kStrainFullScaleV{0.001f, 0.015f, 0.035f, 0.075f,
                                                                 0.15f};
constexpr std::array<float, kResistorRangeCount> kResistorFullScaleOhm{
    10.0f, 150.0f, 350.0f, 750.0f, 1500.0f, 5000.0f, 15000.0f, 50000.0f, 100000.0f};

// A scaling whose xmax − xmin is not above this counts as off. A shunt whose |resistance| is not
// above it counts as absent.
constexpr float kScalingOffSpan = 0.00001f;
// Slack so that a vref equal to a full scale, give or take float rounding, still picks that range
// rather than the next one.
constexpr float kFitTolerance = 0.000001f;

const QChar kPlusMinus(0x00B1);
const QChar kDegreeCelsius(0x2103);
const QChar kOhm(0x2126);

// A fresh locale on each call, so the labels never follow the system locale.
QLocale deviceLocale()
{
    QLocale c(QLocale::C);
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    return c;
}

// Six significant digits, and no trailing zeros: 0.015 gives "0.015" and 100000 gives "100000".
QString g6(double v)
{
    return deviceLocale().toString(v, 'g', 6);
}

QString fixed(double v, int decimals)
{
    return deviceLocale().toString(v, 'f', decimals);
}

// Linear map of the input range [xmin, xmax] onto [ymin, ymax]. With xmin 0, xmax 10, ymin 0, ymax
// 100, at(1.5) is 15, so the 1.5 V range reads "[-15.000 ... 15.000] unit".
struct Scaling
{
    float xmin, ymin, xmax, ymax;
    bool isOn() const
    {
        // NaN or infinite ends also turn the scaling off, which keeps the labels unscaled.
        return std::isfinite(xmin) && std::isfinite(xmax) && std::isfinite(ymin) &&
               std::isfinite(ymax) && std::fabs(xmax - xmin) > kScalingOffSpan;
    }
    float at(float v) const { return (v - xmin) / (xmax - xmin) * (ymax - ymin) + ymin; }
};

// "[lo ... hi] unit", or nothing when both ends read the same: a scaling that squeezes a range
// into one printed value (a flat line, or points far outside the input range) would otherwise
// list empty ranges, and the entry then keeps its unscaled label.
QString scaledEnds(const QString& lo, const QString& hi, const QString& unit)
{
    if (lo == hi) {
        return {};
    }
    return "[" + lo + " ... " + hi + "] " + unit;
}

// Thermocouple and RTD bands in degrees Celsius, code 0 first.
constexpr std::array kThermocoupleEBands{"[-270 ... -100] ", "[-100 ... 10] ",
                                         "[10 ... 350] ",    "[350 ... 700] ",
                                         "[700 ... 1000] ",  "Full [-270 ... 1000] "};
constexpr std::array kThermocoupleJBands{"[-210 ... 0] ",    "[0 ... 400] ",
                                         "[400 ... 800] ",   "[800 ... 1000] ",
                                         "[1000 ... 1200] ", "Full [-210 ... 1200] "};
constexpr std::array kThermocoupleKBands{"[-250 ... -100] ", "[-100 ... 100] ",
                                         "[100 ... 400] ",   "[400 ... 800] ",
                                         "[800 ... 1200] ",  "Full [-250 ... 1200] "};
constexpr std::array kThermocoupleTBands{"[-250 ... -150] ", "[-150 ... 0] ", "[0 ... 200] ",
                                         "[200 ... 400] ", "Full [-250 ... 400] "};
constexpr std::array kRtdBands{"[-200 ... -130] ", "[-200 ... 700] ", "[-200 ... 850] "};
static_assert(kThermocoupleEBands.size() == kThermocoupleBandCount &&
              kThermocoupleJBands.size() == kThermocoupleBandCount &&
              kThermocoupleKBands.size() == kThermocoupleBandCount &&
              kThermocoupleTBands.size() == kThermocoupleTBandCount &&
              kRtdBands.size() == kRtdBandCount);

// Appends the ℃ sign to each band text, in table order.
template <size_t N> QStringList degreeBands(const std::array<const char*, N>& bands)
{
    QStringList out;
    for (const char* band : bands) {
        out << QString::fromLatin1(band) + kDegreeCelsius;
    }
    return out;
}

// Sub-types 0 to 3 are E, J, K and T; any other value gives an empty list.
QStringList thermocoupleBands(int subType)
{
    switch (subType) {
    case 0:
        return degreeBands(kThermocoupleEBands);
    case 1:
        return degreeBands(kThermocoupleJBands);
    case 2:
        return degreeBands(kThermocoupleKBands);
    case 3:
        return degreeBands(kThermocoupleTBands);
    default:
        return {};
    }
}

// First entry not below vref − kFitTolerance. A vref above every entry falls back to the last
// code. In the DC table vref 0.1 gives code 4 (0.15 V), and vref 20 gives code 8.
template <size_t N> int firstFitting(const std::array<float, N>& table, float vref)
{
    const float t = vref - kFitTolerance;
    for (size_t i = 0; i < N; ++i) {
        if (table[i] >= t) {
            return static_cast<int>(i);
        }
    }
    return static_cast<int>(N) - 1;
}

} // namespace

float parseDeviceNumber(const QString& text)
{
    // Text that does not read as a device number gives 0.
    return protocol::readDeviceNumber(text).value_or(0.0f);
}

float strainFactor(int strainType, float gaugeFactor, float transverseRatio)
{
    float bridgeFactor = 0;
    switch (strainType) {
    case 0:
    case 3:
        bridgeFactor = 1;
        break;
    case 1:
        bridgeFactor = 1 + transverseRatio;
        break;
    case 2:
        bridgeFactor = 2;
        break;
    case 4:
    case 5:
        bridgeFactor = 2 * (1 + transverseRatio);
        break;
    case 6:
        bridgeFactor = 4;
        break;
    default:
        // Configurations without a factor of their own are labelled unscaled.
        return 800000.0f;
    }
    // Example: strain type 2 with gauge factor 2 gives 800000 / (2 · 2) = 200000.
    return 800000.0f / (bridgeFactor * gaugeFactor);
}

QStringList populateComboBoxModelForDCVoltage(float xmin, float ymin, float xmax, float ymax,
                                              const QString& unit)
{
    const Scaling s{xmin, ymin, xmax, ymax};
    QStringList out;
    for (float r : kDcFullScaleV) {
        const QString scaled =
            s.isOn() ? scaledEnds(fixed(s.at(-r), 3), fixed(s.at(r), 3), unit) : QString();
        out << (scaled.isEmpty() ? QString(kPlusMinus) + " " + g6(r) + " V" : scaled);
    }
    return out;
}

QStringList populateComboBoxModelForCurrent(float xmin, float ymin, float xmax, float ymax,
                                            float shuntOhm, const QString& unit)
{
    const Scaling s{xmin, ymin, xmax, ymax};
    // Without a shunt no mA can be derived: the list shows the millivolts across the shunt and
    // ignores the scaling.
    const bool noShunt = std::fabs(shuntOhm) <= kScalingOffSpan;
    QStringList out;
    for (float r : kShuntFullScaleMv) {
        if (noShunt) {
            out << QString(kPlusMinus) + " " + g6(r) + " mV";
            continue;
        }
        const float mA = r / shuntOhm;
        const QString scaled =
            s.isOn() ? scaledEnds(fixed(s.at(-mA), 3), fixed(s.at(mA), 3), unit) : QString();
        out << (scaled.isEmpty() ? QString(kPlusMinus) + " " + g6(mA) + " mA" : scaled);
    }
    return out;
}

QStringList populateComboBoxModelForBridgeRatiometric(float xmin, float ymin, float xmax,
                                                      float ymax, const QString& unit)
{
    const Scaling s{xmin, ymin, xmax, ymax};
    QStringList out;
    for (float r : kRatiometricFullScaleMvV) {
        // One decimal only below 1 mV/V: 0.2 gives "±0.2 mV/V" and 3 gives "±3 mV/V".
        const QString head = QString(kPlusMinus) + fixed(r, r < 1 ? 1 : 0) + " mV/V";
        if (!s.isOn()) {
            out << head;
            continue;
        }
        const float lo = s.at(-r);
        const float hi = s.at(r);
        const float m = std::max(std::fabs(hi), std::fabs(lo));
        // Decimals shrink as the larger scaled end grows: 250 gives 0 decimals, 42 gives 1, 5
        // gives 2 and 0.5 gives 3.
        const int d = m >= 100 ? 0 : m >= 10 ? 1 : m >= 1 ? 2 : 3;
        const QString scaled = scaledEnds(fixed(lo, d), fixed(hi, d), unit);
        // The scaled ends follow the mV/V head rather than replacing it.
        out << (scaled.isEmpty() ? head : head + " " + scaled);
    }
    return out;
}

QStringList populateComboBoxModelForBridgeStrain(float k, QChar sign, const QString& unit)
{
    QStringList out;
    for (float r : kStrainFullScaleV) {
        // For example r 0.001 V and k 400000 give "± 400 unit".
        out << QString(sign) + " " + g6(r * k) + " " + unit;
    }
    return out;
}

QStringList rangeLabels(int inputType, const ChannelRangeInputs& c)
{
    switch (inputType) {
    case DcVoltage:
        return populateComboBoxModelForDCVoltage(c.xmin, c.ymin, c.xmax, c.ymax, c.unit);
    case Current:
        return populateComboBoxModelForCurrent(c.xmin, c.ymin, c.xmax, c.ymax, c.shuntOhm, c.unit);
    case Bridge:
        if (c.bridgeType == kBridgeTypeStrainGauge) {
            return populateComboBoxModelForBridgeStrain(
                strainFactor(c.strainType, c.gaugeFactor, c.transverseRatio), kPlusMinus, c.unit);
        }
        return populateComboBoxModelForBridgeRatiometric(c.xmin, c.ymin, c.xmax, c.ymax, c.unit);
    case Thermocouple:
        // For a thermocouple the sub-type is held in the rtdType field.
        return thermocoupleBands(c.rtdType);
    case RtdResistor:
        // A thermocouple's sub-type kept here shows as PT 100, with the RTD bands.
        if (protocol::shownSensorSubType(RtdResistor, c.rtdType) == kRtdSubTypeResistor) {
            QStringList out;
            for (float r : kResistorFullScaleOhm) {
                out << g6(r) + " " + kOhm;
            }
            return out;
        }
        return degreeBands(kRtdBands);
    default:
        return {};
    }
}

int autoRangeIndex(int inputType, float vref, float shuntOhm)
{
    // The negated test also catches NaN. Zero, negative, NaN and infinite references get no range.
    if (!(vref > 0) || std::isinf(vref)) {
        return -1;
    }
    switch (inputType) {
    case DcVoltage:
        return firstFitting(kDcFullScaleV, vref);
    case Bridge:
        return firstFitting(kRatiometricFullScaleMvV, vref);
    case Current:
        // A negated test again, so a zero, negative or NaN shunt gets no range.
        if (!(shuntOhm > 0)) {
            return -1;
        }
        // mA times Ω gives mV: 2 mA over a 50 Ω shunt is 100 mV, which picks code 4 (150 mV).
        return firstFitting(kShuntFullScaleMv, vref * shuntOhm);
    default:
        // Thermocouple, RTD and unknown inputs have no automatic range.
        return -1;
    }
}

QString deviceNumberText(double value)
{
    QLocale c(QLocale::C);
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    return c.toString(value, 'g', 6);
}

QString scalingDisplayText(uint inputType, float value, bool* conversionSkipped)
{
    // The flag is cleared first, so a caller that passes it always reads this call's outcome; a
    // null pointer is allowed.
    if (conversionSkipped) {
        *conversionSkipped = false;
    }
    if (inputType == static_cast<uint>(Bridge)) {
        if (std::fabs(value) <= kBridgeVoltPerVoltLimit) {
            // Stored V/V are shown as mV/V: 0.002 becomes "2".
            return deviceNumberText(static_cast<double>(value) * 1000.0);
        }
        if (conversionSkipped) {
            *conversionSkipped = true;
        }
    }
    return deviceNumberText(value);
}

} // namespace kolix::controller
