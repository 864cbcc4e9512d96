#ifndef ZONENUMBER_H
#define ZONENUMBER_H

#include <QString>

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

} // namespace ZoneNumber

#endif // ZONENUMBER_H
