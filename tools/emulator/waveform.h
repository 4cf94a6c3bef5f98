#pragma once

#include <QtGlobal>

namespace kolix::emu {

// A channel's signal as a pure function of the record index, so a test knows every value the
// device will send; or the record's sampling instant, so a test can tell when it was sampled.
struct Waveform
{
    enum class Kind
    {
        Constant,
        Ramp,
        Sine,
        SampleClock
    };
    Kind kind = Kind::Constant;
    double offset = 0.0;      // constant level, ramp start, sine centre
    double slope = 0.0;       // ramp: added per record
    double amplitude = 0.0;   // sine
    double frequencyHz = 0.0; // sine, against the record rate

    static Waveform constant(double level) { return {Kind::Constant, level, 0.0, 0.0, 0.0}; }
    static Waveform ramp(double start, double perRecord)
    {
        return {Kind::Ramp, start, perRecord, 0.0, 0.0};
    }
    static Waveform sine(double centre, double amplitude, double hz)
    {
        return {Kind::Sine, centre, 0.0, amplitude, hz};
    }

    // The wall-clock millisecond of the record's sampling instant, modulo kSampleClockModulus:
    // exact in a float, and below the magnitude the host drops.
    static Waveform sampleClock() { return {Kind::SampleClock, 0.0, 0.0, 0.0, 0.0}; }
    static constexpr qint64 kSampleClockModulus = 1000000;
    static float sampleClockValue(qint64 wallMs);

    // recordIndex counts records since the device powered up; rateHz is the rate in force.
    // A sample clock has no value of its own here (the device core gives it).
    float valueAt(quint64 recordIndex, int rateHz) const;
};

} // namespace kolix::emu
