/*
 * Tells by spelling alone, without looking at the disk, whether a name belongs to a build.
 */
#include "SaveAsNames.h"

#include <cstring>

bool SaveAsNames::isId(const QString& text)
{
    if (text.size() != IdSize)
        return false;
    for (const QChar c : text) {
        if (!c.isDigit() && !(c >= QLatin1Char('a') && c <= QLatin1Char('f')))
            return false;
    }
    return true;
}

bool SaveAsNames::isInsideName(const QString& name)
{
    // Only the start is compared, so Record, which begins with Mark, passes here too.
    if (name.startsWith(QLatin1String(Mark)))
        return true;
    if (!name.startsWith(QLatin1String(Inside)))
        return false;
    const QString rest = name.mid(int(std::strlen(Inside)));
    // The id must fill the rest: ".QovCfg.new-" with 15 digits fails.
    for (const char* kind : {Made, Built, Gone}) {
        if (rest.startsWith(QLatin1String(kind)) && isId(rest.mid(int(std::strlen(kind)))))
            return true;
    }
    return false;
}
