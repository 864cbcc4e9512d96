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

bool containsLineBreak(const QString& text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            return true;
    }
    return false;
}

QString lineBreakWarning()
{
    return QStringLiteral("Can not contains line breaks");
}

QString uncarriedCharsWarning(const QString& chars)
{
    return QStringLiteral("Can not contains ") + chars;
}
