#ifndef FIELDWRITE_H
#define FIELDWRITE_H

#include <QString>
#include <QVariant>

// A table edit sets a record field only when the value differs, so that an
// equal value leaves no undo entry and no store. Both say whether they changed it.

inline bool writeText(QString& field, const QVariant& value)
{
    const QString text = value.toString();
    if (field == text)
        return false;
    field = text;
    return true;
}

// A value that is no number writes 0.
inline bool writeInt(int& field, const QVariant& value)
{
    const int number = value.toInt();
    if (field == number)
        return false;
    field = number;
    return true;
}

#endif // FIELDWRITE_H
