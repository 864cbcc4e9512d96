#ifndef FORBIDDENCHARCHECK_H
#define FORBIDDENCHARCHECK_H

#include <QString>

// The one refusal of names and descriptions typed by the user: when the text
// holds a forbidden character (COM/TextRules.h) a modal information box
// without parent, titled "Warning", with the single button "OK", says which
// characters are refused. True when the text was refused.
// A line break is refused the same way, with its own text.
bool refuseForbiddenChars(const QString& text);

// The same refusal for the characters of the text that the panels'
// character table (QovCode.ini, the language of Config.ini) cannot carry;
// the warning names them. True when the text was refused.
bool refuseUncarriedChars(const QString& text);

// The same refusal for a text that a panel family cannot take whole into
// the frame field it goes into (PanelText): a character its code table
// cannot carry, or more than the field holds; the warning names them or the
// limit. True when the text was refused.
bool refusePanelText(int panelType, int field, const QString& text);

#endif // FORBIDDENCHARCHECK_H
