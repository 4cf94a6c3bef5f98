#pragma once

#include "settings/binary_values.h"

#include <QString>

#include <optional>

// Whether a settings ini file may be handed to the settings class, which reads a file whole as
// soon as it opens it and decodes binary values without a depth limit. Looked at before the
// working file is opened, before an import and before an export merges into a file.
namespace kolix::settings {

struct SettingsFileCheck
{
    enum class Verdict
    {
        Readable,       // a regular file that may be read, or no file at all
        Folder,         // a folder stands at the path
        NotRegular,     // a pipe, a device or a socket: reading it may never end
        TooLarge,       // above kMaxSettingsFileBytes
        LongBinaryValue // holds a binary value that could nest deeper than the reader follows
    };
    Verdict verdict = Verdict::Readable;
    bool exists = false;
    qint64 size = 0;
    std::optional<LongBinaryValue> binary;

    bool readable() const { return verdict == Verdict::Readable; }
    // The reason as the log writes it, after the path: "is 2147483648 bytes, above ...".
    QString logText() const;
};

SettingsFileCheck checkSettingsFile(const QString& path);

// Whether a settings file can be created or replaced at the path. The settings class makes
// missing folders on the way itself; an export, though, goes only into a folder that is there.
enum class MissingFolders
{
    Made,
    Refused
};
bool canWriteSettingsFile(const QString& path, MissingFolders missing);

} // namespace kolix::settings
