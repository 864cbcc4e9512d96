#ifndef FORMULAEXTEXT_H
#define FORMULAEXTEXT_H

#include "COM/global.h"

#include <QList>
#include <QString>
#include <QStringList>

// The extended formula text: condition codes each followed by its relation
// ("x" or "+"), the action mode ("=" or "=x"), then the effect tokens (code
// and a two-digit delay) separated by one blank.
class FormulaExText
{
public:
    // One table row as texts: device code and its relation (conditions) or
    // delay (effects); a missing cell is an empty text.
    struct Cells
    {
        QString device;
        QString last;
    };

    // The text of the rows; `qualifies` tells whether it may be stored (a
    // condition part and more than 2 characters before trailing blanks go).
    static QString compose(const QList<Cells>& conditions, const QString& action, const QList<Cells>& effects,
                           bool* qualifies);
    // The action mode and rows of a text; no rows unless it holds the mode.
    static void read(const QString& text, QString* action, QList<FormulaExElement>* conditions,
                     QList<FormulaExElement>* effects);
    // The quantity a code of devices of a zone carries (characters 4 to 6),
    // 0 for any other code.
    static int quantity(const QString& code);
    // The code after a quantity was typed for it: a "G" or "S" code becomes
    // the zone code for that many devices; anything else stays as it was.
    static QString applyQuantity(const QString& code, const QString& quantityText);
    // Whether the code is one the device picker can make for a panel of that
    // type (an empty code stands for an empty cell and passes).
    static bool isDeviceCode(const QString& code, int panelType);
    // The message for a code that is not.
    static QString deviceCodeHint(int panelType);
};

#endif // FORMULAEXTEXT_H
