#pragma once

#include <QIODevice>

namespace kolix::viewmodels {

// What keeps a file that was offered as a recording from being one.
enum class RecordingProblem
{
    None,
    Empty,
    NotText,
    Utf16,
    NoColumnHeader,
};

// Looks at the head of a recording before anything is shown of it: a recording is text whose
// fourth line holds the column titles (time, sample and four channels, separated by ";").
// Reads from the device's current position and leaves it somewhere after that.
RecordingProblem checkRecordingHead(QIODevice& file);

} // namespace kolix::viewmodels
