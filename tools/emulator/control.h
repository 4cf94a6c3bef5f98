#pragma once

#include <QString>

namespace kolix::emu {

class DeviceEmulator;

// The text control interface of the emulator executable: one command per line, answered with
// "OK ..." or "ERR <reason>". A command that is unknown or malformed changes nothing.
class EmulatorControl
{
public:
    explicit EmulatorControl(DeviceEmulator& emulator) : m_emu(emulator) {}

    QString execute(const QString& line);
    bool quitRequested() const { return m_quit; }

    static QString helpText();

private:
    QString fault(const QStringList& args);
    QString waveform(const QStringList& args);
    QString config(const QStringList& args);
    QString calibration(const QStringList& args);
    QString counter(const QStringList& args);
    QString status() const;

    DeviceEmulator& m_emu;
    bool m_quit = false;
};

} // namespace kolix::emu
