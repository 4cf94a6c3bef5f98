#include "tools/emulator/control.h"

#include "tools/emulator/device_emulator.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace kolix::emu {

namespace {

// Accepts decimal, with an optional sign, or hexadecimal after a lowercase "0x" prefix; "0X1F" and
// "-0x10" fail. On failure out is left untouched.
bool toInt(const QString& s, qint64* out)
{
    bool ok = false;
    const qint64 v =
        s.startsWith(QLatin1String("0x")) ? s.mid(2).toLongLong(&ok, 16) : s.toLongLong(&ok, 10);
    if (ok)
        *out = v;
    return ok;
}

// Bounds are inclusive: with lo 1 and hi 4, "4" is accepted and "5" is rejected, and out stays
// unchanged on any rejection.
bool toIntIn(const QString& s, qint64 lo, qint64 hi, qint64* out)
{
    qint64 v = 0;
    if (!toInt(s, &v) || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

// Rejects text that does not parse and also "inf" or "nan", so no non-finite value reaches the
// emulator.
bool toDouble(const QString& s, double* out)
{
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

// With no text the reply is the bare "OK"; otherwise the text follows after one space.
QString ok(const QString& text = {})
{
    return text.isEmpty() ? QStringLiteral("OK") : QStringLiteral("OK ") + text;
}

QString err(const QString& reason)
{
    return QStringLiteral("ERR ") + reason;
}

// One integer fault setting: its command name, the member of EmulatorFaults it writes, and the
// inclusive range a value must fall in.
struct IntFault
{
    const char* name;
    int EmulatorFaults::*field;
    int min;
    int max;
};

// Upper limit for the "every N" style settings.
constexpr int kBig = 100000000;

// Searched by exact, case-sensitive name in fault; a value of 0 is allowed for most "Every"
// entries, while the entries whose minimum is -1 also take -1.
const IntFault kIntFaults[] = {
    {"badCrcEvery", &EmulatorFaults::badCrcEvery, 0, kBig},
    {"sequenceSkipEvery", &EmulatorFaults::sequenceSkipEvery, 0, kBig},
    {"sequenceSkipBy", &EmulatorFaults::sequenceSkipBy, 1, 65535},
    {"sequenceRepeatEvery", &EmulatorFaults::sequenceRepeatEvery, 0, kBig},
    {"badValueEvery", &EmulatorFaults::badValueEvery, 0, kBig},
    {"badValueChannel", &EmulatorFaults::badValueChannel, 0, 3},
    {"timeZeroEvery", &EmulatorFaults::timeZeroEvery, 0, kBig},
    {"timeJumpEvery", &EmulatorFaults::timeJumpEvery, 0, kBig},
    {"timeJumpMs", &EmulatorFaults::timeJumpMs, 0, kBig},
    {"timeResetEvery", &EmulatorFaults::timeResetEvery, 0, kBig},
    {"pauseEvery", &EmulatorFaults::pauseEvery, 0, kBig},
    {"pauseMs", &EmulatorFaults::pauseMs, 0, 3600000},
    {"garbageEvery", &EmulatorFaults::garbageEvery, 0, kBig},
    {"garbageBytes", &EmulatorFaults::garbageBytes, 0, 256},
    {"midRecordCut", &EmulatorFaults::midRecordCut, 0, 40},
    {"resumeAfterMs", &EmulatorFaults::resumeAfterMs, 0, 3600000},
    {"replyCount", &EmulatorFaults::replyCount, -1, kBig},
    {"replyDelayMs", &EmulatorFaults::replyDelayMs, 0, 3600000},
    {"strayBytes", &EmulatorFaults::strayBytes, 0, 4096},
    {"splitPieceBytes", &EmulatorFaults::splitPieceBytes, 1, 4096},
    {"splitGapMs", &EmulatorFaults::splitGapMs, 0, 60000},
    {"flipOffset", &EmulatorFaults::flipOffset, 0, 4096},
    {"unplugAfterPayloadBytes", &EmulatorFaults::unplugAfterPayloadBytes, -1, 2117},
    {"unplugInsideAnnounceAfterBytes", &EmulatorFaults::unplugInsideAnnounceAfterBytes, -1, 5},
};

struct BoolFault
{
    const char* name;
    bool EmulatorFaults::*field;
};

// These take only 0 or 1; any other number is refused rather than treated as true.
const BoolFault kBoolFaults[] = {
    {"silent", &EmulatorFaults::silent},
    {"ignoreHost", &EmulatorFaults::ignoreHost},
    {"startMidRecord", &EmulatorFaults::startMidRecord},
    {"keepCutInputOnUnplug", &EmulatorFaults::keepCutInputOnUnplug},
};

// Pairs a command word with an enumerator so that one lookup routine serves every enumerated
// fault.
template <typename E> struct Named
{
    const char* name;
    E value;
};

const Named<EmulatorFaults::BadValue> kBadValues[] = {
    {"none", EmulatorFaults::BadValue::None},   {"nan", EmulatorFaults::BadValue::NaN},
    {"inf", EmulatorFaults::BadValue::Inf},     {"huge", EmulatorFaults::BadValue::Huge},
    {"large", EmulatorFaults::BadValue::Large},
};

const Named<EmulatorFaults::Crc> kCrcModes[] = {
    {"firmware", EmulatorFaults::Crc::ByFirmware},
    {"always", EmulatorFaults::Crc::Always},
    {"never", EmulatorFaults::Crc::Never},
};

const Named<EmulatorFaults::Reply> kReplies[] = {
    {"normal", EmulatorFaults::Reply::Normal},
    {"none", EmulatorFaults::Reply::None},
    {"late", EmulatorFaults::Reply::Late},
    {"badtrailer", EmulatorFaults::Reply::BadTrailer},
    {"stray", EmulatorFaults::Reply::StrayPrefix},
    {"split", EmulatorFaults::Reply::Split},
    {"flip", EmulatorFaults::Reply::FlipByte},
};

// Linear scan with an exact, case-sensitive comparison; out is written only on a match, and false
// is returned if no entry matches.
template <typename E, std::size_t N>
bool lookup(const Named<E> (&table)[N], const QString& name, E* out)
{
    for (const auto& entry : table) {
        if (name == QLatin1String(entry.name)) {
            *out = entry.value;
            return true;
        }
    }
    return false;
}

} // namespace

QString EmulatorControl::helpText()
{
    return QStringLiteral(
        "status | help | quit | unplug | replug [keep] | restart | fast on|off | send <hex> | "
        "capture [clear] | firmware <id> | deviceid <n> | temperature <c> | "
        "waveform <1-4> constant <v> | ramp <start> <per-record> | sine <centre> <amp> <hz> | "
        "fault clear | fault <name> <value> | config int|float <slot> [value] | "
        "config text <field> [text] | calibration <index> [value] | counter <name> <value>");
}

QString EmulatorControl::execute(const QString& line)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    // Runs of spaces or tabs count as one separator and leading or trailing blanks are dropped, so
    // "  fast   on " parses as two words.
    const QStringList args = line.trimmed().split(spaces, Qt::SkipEmptyParts);
    if (args.isEmpty())
        return err(QStringLiteral("empty command"));
    // Only the command word is lowercased; the arguments keep their case, so "fast ON" and "replug
    // KEEP" fall through to the malformed-command error.
    const QString cmd = args.first().toLower();
    const QStringList rest = args.mid(1);

    // Each command matches only with its exact argument shape; "status now" does not match here
    // and ends in the final error.
    if (cmd == QLatin1String("status") && rest.isEmpty())
        return status();
    if (cmd == QLatin1String("help") && rest.isEmpty())
        return ok(helpText());
    if (cmd == QLatin1String("quit") && rest.isEmpty()) {
        m_quit = true;
        return ok(QStringLiteral("bye"));
    }
    if (cmd == QLatin1String("unplug") && rest.isEmpty()) {
        m_emu.unplug();
        return ok(QStringLiteral("unplugged"));
    }
    if (cmd == QLatin1String("replug") &&
        (rest.isEmpty() || (rest.size() == 1 && rest[0] == QLatin1String("keep")))) {
        // A single "keep" argument passes true to replug; a failed replug is reported with the
        // emulator's own error text.
        if (!m_emu.replug(!rest.isEmpty()))
            return err(m_emu.errorString());
        return ok(QStringLiteral("PORT %1 %2").arg(m_emu.portPath(), m_emu.ptyPath()));
    }
    if (cmd == QLatin1String("restart") && rest.isEmpty()) {
        m_emu.restartDevice();
        return ok(QStringLiteral("restarted"));
    }
    if (cmd == QLatin1String("fast") && rest.size() == 1 &&
        (rest[0] == QLatin1String("on") || rest[0] == QLatin1String("off"))) {
        m_emu.setFastMode(rest[0] == QLatin1String("on"));
        return ok(QStringLiteral("fast %1").arg(rest[0]));
    }
    if (cmd == QLatin1String("send") && !rest.isEmpty()) {
        // The words are joined first, so "de ad be" and "deadbe" both send 3 bytes; the pattern
        // demands a whole number of byte pairs, so "abc" is refused.
        const QString hex = rest.join(QString());
        static const QRegularExpression hexOnly(QStringLiteral("^([0-9a-fA-F]{2})+$"));
        if (!hexOnly.match(hex).hasMatch())
            return err(QStringLiteral("send needs hex bytes"));
        m_emu.sendRaw(QByteArray::fromHex(hex.toLatin1()));
        return ok(QStringLiteral("%1 bytes").arg(hex.size() / 2));
    }
    if (cmd == QLatin1String("capture") && rest.isEmpty())
        return ok(QString::number(m_emu.capturedFrames().size()));
    if (cmd == QLatin1String("capture") && rest == QStringList{QStringLiteral("clear")}) {
        m_emu.clearCapture();
        return ok(QStringLiteral("cleared"));
    }
    // Shared holders for the parsed numbers in the commands below; each is written only when its
    // parse succeeds.
    qint64 n = 0;
    double d = 0.0;
    // A value out of range does not return an error here; it falls through to the final "unknown
    // or malformed command" reply.
    if (cmd == QLatin1String("firmware") && rest.size() == 1 && toIntIn(rest[0], 0, 65535, &n)) {
        m_emu.setFirmwareId(int(n));
        return ok(QStringLiteral("firmware %1").arg(n));
    }
    if (cmd == QLatin1String("deviceid") && rest.size() == 1 &&
        toIntIn(rest[0], 0, 0xFFFFFFFFLL, &n)) {
        m_emu.setDeviceId(quint32(n));
        return ok(QStringLiteral("deviceid %1").arg(n));
    }
    if (cmd == QLatin1String("temperature") && rest.size() == 1 && toDouble(rest[0], &d) &&
        std::abs(d) < 127.0) {
        m_emu.setTemperature(float(d));
        return ok();
    }
    // From here the command word alone selects the handler, which checks its own arguments and
    // gives its own error text.
    if (cmd == QLatin1String("waveform"))
        return waveform(rest);
    if (cmd == QLatin1String("fault"))
        return fault(rest);
    if (cmd == QLatin1String("config"))
        return config(rest);
    if (cmd == QLatin1String("calibration"))
        return calibration(rest);
    if (cmd == QLatin1String("counter"))
        return counter(rest);
    // Echoes at most 80 characters of the trimmed line so a long input keeps the reply short.
    return err(QStringLiteral("unknown or malformed command: %1").arg(line.trimmed().left(80)));
}

QString EmulatorControl::status() const
{
    // Any mode other than Run is reported as "settings"; the booleans print as 0 or 1.
    const bool run = m_emu.mode() == DeviceMode::Run;
    return ok(QStringLiteral("mode=%1 started=%2 streaming=%3 rate=%4 records=%5 seq=%6 "
                             "heartbeats=%7 plugged=%8 host=%9 boot=%10 menu=%11 clock=%12 "
                             "port=%13")
                  .arg(run ? QStringLiteral("run") : QStringLiteral("settings"))
                  .arg(int(m_emu.isStarted()))
                  .arg(int(m_emu.isStreaming()))
                  .arg(m_emu.rateCode())
                  .arg(m_emu.recordsSent())
                  .arg(m_emu.lastSequence())
                  .arg(m_emu.heartbeatCount())
                  .arg(int(m_emu.isPlugged()))
                  .arg(int(m_emu.isHostConnected()))
                  .arg(int(m_emu.inBootLoader()))
                  .arg(int(m_emu.inCalibrationMenu()))
                  .arg(deviceClockName(m_emu.deviceClock()))
                  .arg(m_emu.portPath()));
}

QString EmulatorControl::fault(const QStringList& args)
{
    // "clear" replaces every fault with the defaults of a value-initialised EmulatorFaults.
    if (args == QStringList{QStringLiteral("clear")}) {
        m_emu.setFaults({});
        return ok(QStringLiteral("faults cleared"));
    }
    if (args.size() != 2)
        return err(QStringLiteral("fault needs a name and a value"));
    // Starting from the current faults means each command changes one setting and keeps the rest.
    EmulatorFaults f = m_emu.faults();
    const QString& name = args[0];
    // The name stays case-sensitive while the value is lowercased, so "crc ALWAYS" and
    // "replyOpcode 0X40" are accepted.
    const QString value = args[1].toLower();
    qint64 n = 0;
    bool done = false;
    // Integer and boolean names are searched in turn and done marks any hit; a range error returns
    // before anything is written back.
    for (const IntFault& entry : kIntFaults) {
        if (name == QLatin1String(entry.name)) {
            if (!toIntIn(value, entry.min, entry.max, &n))
                return err(
                    QStringLiteral("%1 takes %2..%3").arg(name).arg(entry.min).arg(entry.max));
            f.*entry.field = int(n);
            done = true;
        }
    }
    for (const BoolFault& entry : kBoolFaults) {
        if (name == QLatin1String(entry.name)) {
            if (!toIntIn(value, 0, 1, &n))
                return err(QStringLiteral("%1 takes 0 or 1").arg(name));
            f.*entry.field = n != 0;
            done = true;
        }
    }
    if (name == QLatin1String("badValue")) {
        if (!lookup(kBadValues, value, &f.badValue))
            return err(QStringLiteral("badValue takes none|nan|inf|huge|large"));
        done = true;
    } else if (name == QLatin1String("crc")) {
        if (!lookup(kCrcModes, value, &f.crc))
            return err(QStringLiteral("crc takes firmware|always|never"));
        done = true;
    } else if (name == QLatin1String("reply")) {
        if (!lookup(kReplies, value, &f.reply))
            return err(QStringLiteral("reply takes normal|none|late|badtrailer|stray|split|flip"));
        done = true;
    } else if (name == QLatin1String("replyOpcode")) {
        // Only these four opcode values, or 0, are accepted, in decimal or hex form.
        if (!toInt(value, &n) || (n != 0 && n != 0x31 && n != 0x40 && n != 0x43))
            return err(QStringLiteral("replyOpcode takes 0, 0x31, 0x40 or 0x43"));
        f.replyOpcode = quint8(n);
        done = true;
    }
    // Any name that no table or branch above recognises lands here, and the emulator's faults stay
    // as they were.
    if (!done)
        return err(QStringLiteral("unknown fault: %1").arg(name));
    m_emu.setFaults(f);
    return ok(QStringLiteral("%1 %2").arg(name, value));
}

QString EmulatorControl::waveform(const QStringList& args)
{
    qint64 ch = 0;
    // The channel is checked first; all words from the third on must be finite numbers before the
    // kind is even looked at.
    if (args.size() < 3 || !toIntIn(args[0], 1, 4, &ch))
        return err(QStringLiteral("waveform <1-4> constant|ramp|sine <numbers>"));
    QList<double> numbers;
    for (qsizetype i = 2; i < args.size(); ++i) {
        double d = 0.0;
        if (!toDouble(args[i], &d))
            return err(QStringLiteral("not a number: %1").arg(args[i]));
        numbers.append(d);
    }
    const QString kind = args[1].toLower();
    Waveform w;
    // The kind and the count of numbers must agree: constant takes one, ramp two, sine three;
    // "ramp 1" is refused.
    if (kind == QLatin1String("constant") && numbers.size() == 1)
        w = Waveform::constant(numbers[0]);
    else if (kind == QLatin1String("ramp") && numbers.size() == 2)
        w = Waveform::ramp(numbers[0], numbers[1]);
    else if (kind == QLatin1String("sine") && numbers.size() == 3)
        w = Waveform::sine(numbers[0], numbers[1], numbers[2]);
    else
        return err(QStringLiteral("waveform <1-4> constant <v> | ramp <start> <per-record> | "
                                  "sine <centre> <amp> <hz>"));
    // Channels are numbered 1 to 4 in commands but 0 to 3 in the emulator.
    m_emu.setWaveform(int(ch - 1), w);
    return ok(QStringLiteral("waveform %1 %2").arg(ch).arg(kind));
}

QString EmulatorControl::config(const QStringList& args)
{
    // Two words read a slot and three write it; this guarantees args[2] exists on the write path
    // used in the final reply.
    if (args.size() < 2 || args.size() > 3)
        return err(QStringLiteral("config int|float|text <slot> [value]"));
    ConfigurationImage image = m_emu.configuration();
    const QString kind = args[0].toLower();
    qint64 slot = 0;
    if (kind == QLatin1String("int") &&
        toIntIn(args[1], 0, ConfigurationImage::kIntSlots - 1, &slot)) {
        if (args.size() == 2)
            return ok(QString::number(image.intSlot(int(slot))));
        qint64 v = 0;
        // The range takes both signed and unsigned spellings of 32 bits; the cast keeps the bit
        // pattern, so "0xFFFFFFFF" and "-1" both store -1.
        if (!toIntIn(args[2], -0x80000000LL, 0xFFFFFFFFLL, &v))
            return err(QStringLiteral("not a 32-bit number: %1").arg(args[2]));
        image.setIntSlot(int(slot), qint32(quint32(v)));
    } else if (kind == QLatin1String("float") &&
               toIntIn(args[1], 0, ConfigurationImage::kFloatSlots - 1, &slot)) {
        // Nine significant digits are printed so the float read back carries its full precision.
        if (args.size() == 2)
            return ok(QString::number(double(image.floatSlot(int(slot))), 'g', 9));
        double v = 0.0;
        if (!toDouble(args[2], &v))
            return err(QStringLiteral("not a number: %1").arg(args[2]));
        image.setFloatSlot(int(slot), float(v));
    } else if (kind == QLatin1String("text") &&
               toIntIn(args[1], 0, ConfigurationImage::kTextFields - 1, &slot)) {
        if (args.size() == 2)
            return ok(image.text(int(slot)));
        image.setText(int(slot), args[2]);
    } else {
        // Reached both for an unknown kind and for a slot outside its range.
        return err(QStringLiteral("config int 0-149 | float 0-64 | text 0-16"));
    }
    m_emu.setConfiguration(image);
    return ok(QStringLiteral("config %1 %2 %3").arg(kind, args[1], args[2]));
}

QString EmulatorControl::calibration(const QStringList& args)
{
    qint64 index = 0;
    // One word reads an entry and two write it; the index is checked against the table's size
    // before either path.
    if (args.isEmpty() || args.size() > 2 ||
        !toIntIn(args[0], 0, kCalibrationValueCount - 1, &index))
        return err(QStringLiteral("calibration <0-528> [value]"));
    CalibrationTable table = m_emu.calibration();
    if (args.size() == 1)
        return ok(QString::number(double(table[std::size_t(index)]), 'g', 9));
    double v = 0.0;
    if (!toDouble(args[1], &v))
        return err(QStringLiteral("not a number: %1").arg(args[1]));
    table[std::size_t(index)] = float(v);
    m_emu.setCalibration(table);
    return ok(QStringLiteral("calibration %1 %2").arg(index).arg(args[1]));
}

QString EmulatorControl::counter(const QStringList& args)
{
    qint64 v = 0;
    // Every counter takes a value from 0 to 0xFFFFFFFF; the two byte-sized counters accept at most
    // 255, and a larger value for them is reported like an unknown name.
    if (args.size() != 2 || !toIntIn(args[1], 0, 0xFFFFFFFFLL, &v))
        return err(QStringLiteral("counter <name> <value>"));
    StatusCounters c = m_emu.statusCounters();
    const QString& name = args[0];
    if (name == QLatin1String("resetCause"))
        c.resetCause = quint32(v);
    else if (name == QLatin1String("spiResync"))
        c.spiResync = quint32(v);
    else if (name == QLatin1String("spiReadTimeout"))
        c.spiReadTimeout = quint32(v);
    else if (name == QLatin1String("txSoftTimeout"))
        c.txSoftTimeout = quint32(v);
    else if (name == QLatin1String("swallowedSsi"))
        c.swallowedSsi = quint32(v);
    else if (name == QLatin1String("calibrationRefusals"))
        c.calibrationRefusals = quint32(v);
    else if (name == QLatin1String("lastCalibrationOp") && v <= 255)
        c.lastCalibrationOp = quint8(v);
    else if (name == QLatin1String("build") && v <= 255)
        c.build = quint8(v);
    else
        return err(QStringLiteral("unknown counter or value out of range: %1").arg(name));
    m_emu.setStatusCounters(c);
    return ok(QStringLiteral("counter %1 %2").arg(name).arg(v));
}

} // namespace kolix::emu
