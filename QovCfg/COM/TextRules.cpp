/*
 * Checks and reshapes texts and words the warnings, all from the arguments alone. One list of
 * refused characters feeds both the test and its warning, so the two cannot disagree.
 */
#include "TextRules.h"

bool caseLessThan(const QString& left, const QString& right)
{
    // Equal values such as "7" and "007" are neither less than the other; only a stable sort keeps
    // their order.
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

QString shownLine(const QString& text, int maxLength)
{
    QString line;
    for (const QChar c : text) {
        // Tested before the append: with maxLength 3, "abc" stays whole and "abcd" becomes "abc"
        // plus the ellipsis, four characters in all.
        if (line.size() >= maxLength) {
            line += QChar(0x2026);
            break;
        }
        // The walk goes by UTF-16 units, so a character stored as a surrogate pair shows as two
        // '?'.
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_NotAssigned:
        case QChar::Other_PrivateUse:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            line += QLatin1Char('?');
            break;
        default:
            line += c;
        }
    }
    return line;
}

QString lineBreakWarning()
{
    return QStringLiteral("Can not contains line breaks");
}

QString uncarriedCharsWarning(const QString& chars)
{
    return QStringLiteral("Can not contains ") + chars;
}
