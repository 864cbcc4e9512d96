#ifndef RECORDEDIT_H
#define RECORDEDIT_H

#include "Manager/dbManager.h"
#include "UI/EditAction.h"

#include <QColor>
#include <QModelIndex>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

// How the editable tables store an edit of a record of their manager's row
// map: the field changes only when the value differs, and what it stores
// differs (two texts may store as one value), so that an edit that changes
// nothing leaves no undo entry and no store; and only once the store took it.

// The row-map key of a table row: the rows show the keys 1 to N.
inline QString rowKey(int row)
{
    return QString::number(row + 1);
}

// The rows of a table on the manager's row map; none without a manager.
template <class Manager>
int recordCount(const Manager* manager, const QModelIndex& parent)
{
    return (parent.isValid() || !manager) ? 0 : manager->m_mapData.size();
}

// The record of a table row; null without a manager or such a row.
template <class Ptr, class Manager>
Ptr recordAt(const Manager* manager, int row)
{
    return manager ? manager->m_mapData.value(rowKey(row)).template value<Ptr>() : Ptr();
}

// The row background of a device by its online flag: offline ones greyed.
inline QColor onlineBackground(int isOnline)
{
    return isOnline != 0 ? QColor(255, 255, 255) : QColor(220, 220, 220);
}

// Both say whether they changed the field.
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

// Applies `write` to a copy of the record; when it reports a change, the
// copy is stored first. Only when the store accepted it does the shared record
// (the one the row map holds) take the change and the manager get the
// record's former state as an undo entry; a refusal changes nothing in memory
// and is told as `what` (once per user action, see EditAction). Within a
// larger action a later refusal puts the record and the undo list back.
// True when the record changed. `withUndo` false leaves no undo entry.
template <class Record, class Write>
bool editRecord(dbManager* manager, const QString& key, const QSharedPointer<Record>& record, const QString& what,
                Write write, bool withUndo = true)
{
    Record changed = *record;
    if (!write(changed) || !EditAction::mayStore())
        return false;
    if (manager->storesSame(QVariant::fromValue(record),
                            QVariant::fromValue(QSharedPointer<Record>(new Record(changed)))))
        return false;
    EditAction action(manager);
    if (!EditAction::mayStore())
        return false;
    const dbManager::WriteResult stored =
        manager->saveValue(QVariant::fromValue(QSharedPointer<Record>(new Record(changed))));
    if (!stored) {
        EditAction::refused(what, stored);
        return false;
    }
    const Record before = *record;
    const bool undoAdded = withUndo && manager->insertUndoList(key, QVariant::fromValue(record));
    *record = changed;
    // The store put its own copy into the row map: the shared record stays the row.
    manager->m_mapData.insert(key, QVariant::fromValue(record));
    EditAction::accepted(what, [manager, record, before, undoAdded] {
        *record = before;
        if (undoAdded)
            manager->dropLastUndo();
    });
    return action.finish();
}

#endif // RECORDEDIT_H
