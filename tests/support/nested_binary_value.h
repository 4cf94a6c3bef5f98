#pragma once

#include <QByteArray>

namespace kolix::test {

// An ini value the settings class decodes as a list holding a list holding ... `depth` levels
// deep, with an int at the bottom: the binary form it gives a QVariant ("@Variant(" and the
// data in its version 4.0 stream format). Some twenty thousand levels exhaust the reader's
// stack. Written as raw bytes (eight a level) or spelled with the file format's escapes
// (eighteen a level, the '@' escaped too), which must not hide it.
inline QByteArray nestedBinaryValue(int depth, bool escaped = false)
{
    const QByteArray level =
        escaped ? QByteArray("\\0\\0\\0\\t\\0\\0\\0\\x1") : QByteArray("\0\0\0\x09\0\0\0\x01", 8);
    const QByteArray bottom =
        escaped ? QByteArray("\\0\\0\\0\\x2\\0\\0\\0\\x5") : QByteArray("\0\0\0\x02\0\0\0\x05", 8);
    QByteArray value = escaped ? QByteArray("\\x40Variant(") : QByteArray("@Variant(");
    value.reserve(value.size() + depth * level.size() + bottom.size() + 1);
    for (int i = 0; i < depth; ++i)
        value += level;
    return value + bottom + ')';
}

// Deep enough to exhaust an 8 MiB stack in the settings class's reader, with room to spare.
inline constexpr int kStackExhaustingDepth = 50'000;

} // namespace kolix::test
