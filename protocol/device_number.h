#pragma once

#include <QString>

#include <optional>

namespace kolix::protocol {

// A number typed as text (a scaling point, a gauge factor, a resistor) as the device is sent
// it: a float in the C locale, finite. A comma is never a group separator here: "1,500" is
// what a user writing a decimal comma types for 1.5, so it is no number at all, like "1,5".
std::optional<float> readDeviceNumber(const QString& text);

} // namespace kolix::protocol
