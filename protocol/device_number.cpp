#include "protocol/device_number.h"

#include <QLocale>

#include <cmath>

namespace kolix::protocol {

std::optional<float> readDeviceNumber(const QString& text)
{
    static const QLocale c = [] {
        QLocale locale(QLocale::C);
        locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
        return locale;
    }();
    bool ok = false;
    const float value = c.toFloat(text, &ok);
    // The locale takes "nan" and "inf" for numbers; no setting may be either.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace kolix::protocol
