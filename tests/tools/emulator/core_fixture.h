#pragma once

// A device core at power-up with its clock in the test's hands.

#include "tools/emulator/device_core.h"

#include <QList>

namespace kolix::emu::test {

inline constexpr qint64 kMs = 1000000;

inline QByteArray frame(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// A device at power-up with its clock under the test's control.
struct Fixture
{
    explicit Fixture(int firmwareId = 404, DeviceClock clock = DeviceClock::CountsSamples)
        : core([firmwareId, clock] {
              DeviceSetup s;
              s.identity.firmwareId = firmwareId;
              s.configuration = ConfigurationImage::defaults(firmwareId, 1);
              s.clock = clock;
              return s;
          }())
    {
    }

    // Like the emulator's pump: host bytes, then whatever is due.
    void send(const QByteArray& bytes)
    {
        core.hostBytes(bytes.constData(), bytes.size(), now);
        core.tick(now);
    }
    void send(const char* hex) { send(frame(hex)); }
    QByteArray output()
    {
        QByteArray out(core.readyOutput(now), Qt::Uninitialized);
        out.resize(core.takeOutput(out.data(), out.size(), now));
        return out;
    }
    // Starts a 1000 Hz stream and returns the records produced in the next `records` ms.
    QByteArray stream(int records)
    {
        send("040000000000");
        send("000000000001");
        send("010000000001");
        advance(records);
        return output();
    }
    // Ticks once a millisecond, as the emulator's pump does.
    void advance(int ms)
    {
        for (int i = 0; i < ms; ++i) {
            now += kMs;
            core.tick(now);
        }
    }

    qint64 now = 1000 * kMs;
    DeviceCore core;
};

inline QList<RecordFields> parseRecords(const QByteArray& bytes, QList<quint16>* crcs = nullptr)
{
    QList<RecordFields> out;
    for (qsizetype pos = 0; pos + kRecordSize <= bytes.size(); pos += kRecordSize) {
        RecordFields f;
        quint16 crc = 0;
        if (!readRecord(bytes.mid(pos, kRecordSize), &f, &crc))
            break;
        out.append(f);
        if (crcs)
            crcs->append(crc);
    }
    return out;
}

} // namespace kolix::emu::test
