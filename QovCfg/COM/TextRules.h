#ifndef TEXTRULES_H
#define TEXTRULES_H

#include <QString>

// Rules on texts shared by the views, the dialogs and the transfer drive.

// Orders two texts by their integer values, so that "10" follows "9"; a text
// that is no decimal integer counts as 0. Used to sort row-map keys, zone
// ids and type codes.
bool caseLessThan(const QString& left, const QString& right);

// The characters refused in names and descriptions typed by the user, in the
// order the warning lists them.
QString forbiddenChars();
// True when the text holds any of forbiddenChars().
bool containsForbiddenChar(const QString& text);
// The warning shown when a text is refused: "Can not contains " followed by
// the refused characters.
QString forbiddenCharsWarning();

// True when the text holds a line break of any kind (a typed or pasted
// newline, carriage return, line or paragraph separator): names and
// descriptions are one line on the panels and in the tree.
bool containsLineBreak(const QString& text);
// A text another program or a panel wrote, as one line to show: what is no
// visible text (line breaks, controls, format characters) becomes '?', and
// past `maxLength` characters it is cut with an ellipsis.
QString shownLine(const QString& text, int maxLength);

// The warning shown when a text is refused for its line breaks.
QString lineBreakWarning();
// The warning shown when a text holds characters the panels cannot show:
// "Can not contains " followed by those characters.
QString uncarriedCharsWarning(const QString& chars);

#endif // TEXTRULES_H
