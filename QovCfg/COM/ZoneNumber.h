#ifndef ZONENUMBER_H
#define ZONENUMBER_H

#include "COM/config.h"

#include <QString>
#include <QStringList>

// The numbers a zone can take: six digits from 000001 to 899999. 000000
// marks a device without a zone ("Undefined"); from 900000 on the numbers
// are not zones.
namespace ZoneNumber {

const int First = 1;
const int Last = 899999;

inline bool isValid(const QString& number)
{
    bool ok = false;
    const int value = number.toInt(&ok);
    return ok && value >= First && value <= Last;
}

// The zones a panel family holds, from First: a VelaN panel lists 60 (its
// frames carry a zone in one byte), a Lumo8 panel 999 (three digits of a
// device code); the network panels take every zone.
inline int lastOf(int panelType)
{
    switch (panelType) {
    case CONTROLLER_VelaN:
        return 60;
    case CONTROLLER_Lumo8:
        return 999;
    default:
        return Last;
    }
}

// True when the number is a zone the family holds (never 000000): what a
// download to that family can send.
inline bool heldBy(int panelType, const QString& number)
{
    bool ok = false;
    const int value = number.toInt(&ok);
    return ok && value >= First && value <= lastOf(panelType);
}

// True when a row of that family can name the number: a zone it holds, or
// no zone at all (empty or 000000). A text that is no number is no zone
// the family holds.
inline bool fits(int panelType, const QString& number)
{
    if (number.isEmpty())
        return true;
    bool ok = false;
    const int value = number.toInt(&ok);
    return ok && (value == 0 || heldBy(panelType, number));
}

// The family's zones as the user reads them: "000001 to 000060".
QString rangeText(int panelType);
// The end note of a walk on the zones `numbers` the family does not hold:
// not sent by a download, not asked for by an upload. The first ten are
// named.
QString outsideNote(int panelType, const QStringList& numbers, bool download);
// Why, in those words: "not asked for, the panel holds zones 000001 to 000060".
QString outsideWords(int panelType, bool download);
// Why a row of controller `panelId` (of that family) cannot name `number`;
// empty when it can.
QString refusal(int panelId, int panelType, const QString& number);

} // namespace ZoneNumber

#endif // ZONENUMBER_H
