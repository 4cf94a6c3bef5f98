/*
 * Maps the language setting (1 is Turkish, anything else English) to a locale, keeping the system
 * locale, and so its country, when its language already matches.
 */
#include "controller/program_locale.h"

namespace kolix::controller {

QLocale programLanguageLocale(int appLanguage)
{
    const QLocale::Language language = appLanguage == 1 ? QLocale::Turkish : QLocale::English;
    const QLocale system = QLocale::system();
    if (system.language() == language) {
        return system;
    }
    return language == QLocale::Turkish ? QLocale(QLocale::Turkish, QLocale::Turkey)
                                        : QLocale(QLocale::English, QLocale::UnitedStates);
}

} // namespace kolix::controller
