#ifndef WIDGETTEXTS_H
#define WIDGETTEXTS_H

#include <QComboBox>
#include <QStringList>

// The item texts of a combo box, in order: what the user can pick.
inline QStringList comboTexts(const QComboBox* combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

#endif // WIDGETTEXTS_H
