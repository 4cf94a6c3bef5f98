#pragma once

#include "platform/regular_file.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QFile>
#include <QString>

namespace kolix::plot {

// Why a file offered as a recording is not shown, as the user reads it. Both places that open
// a recording (the channel selection's look at its head, the plot's load) say the same for the
// same file, and each text names the file.
class RecordingRefusal
{
    Q_DECLARE_TR_FUNCTIONS(RecordingRefusal)

public:
    static QString notOpened(const QString& path, const platform::RegularFileOpen& result);
    static QString tooLarge(const QString& path, qint64 bytes, qint64 limit);
    static QString utf16(const QString& path);
};

// Opens a recording part for reading without ever waiting on it: empty when it is open, else
// the refusal for the user.
QString openRecording(QFile& file, const QString& path, QIODevice::OpenMode extra = {});

// Whether a file that starts with `head` is UTF-16 text: a UTF-16 byte-order mark, or text
// whose every other byte is zero.
bool isUtf16(QByteArrayView head);

} // namespace kolix::plot
