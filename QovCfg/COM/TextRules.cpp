#include "TextRules.h"

bool caseLessThan(const QString& left, const QString& right)
{
    return left.toInt() < right.toInt(); // toInt gives 0 for a text that is no number
}

QString forbiddenChars()
{
    return QStringLiteral("`~!@$%^&*|{}:;\"',?/");
}

bool containsForbiddenChar(const QString& text)
{
    const QString refused = forbiddenChars();
    for (const QChar c : text) {
        if (refused.contains(c))
            return true;
    }
    return false;
}

QString forbiddenCharsWarning()
{
    return QStringLiteral("Can not contains ") + forbiddenChars();
}
