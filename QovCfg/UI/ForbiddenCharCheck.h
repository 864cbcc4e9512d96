#ifndef FORBIDDENCHARCHECK_H
#define FORBIDDENCHARCHECK_H

#include <QString>

// The one refusal of names and descriptions typed by the user: when the text
// holds a forbidden character (COM/TextRules.h) a modal information box
// without parent, titled "Warning", with the single button "OK", says which
// characters are refused. True when the text was refused.
bool refuseForbiddenChars(const QString& text);

#endif // FORBIDDENCHARCHECK_H
