#include "LoopPaste.h"

#include "COM/ZoneNumber.h"
#include "Comm/PanelText.h"
#include "Comm/QovCodeTable.h"
#include "UI/EditAction.h"

#include <QObject>
#include <QStringList>

namespace {
QString what()
{
    return QObject::tr("The pasted loop");
}

// The first copied description the loop's family cannot take whole, as the
// refusal names it; empty when it takes them all.
QString textRefusal(const devManager::LoopSnapshot& copy, int panelType, const QString& source)
{
    QovCodeTable table;
    if (PanelText::usesCodeTable(panelType))
        table.getQovCode();
    const QMap<int, QString> texts = copy.descriptions();
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        const QString why = PanelText::refusal(panelType, PanelText::DeviceNote, it.value(), table);
        if (!why.isEmpty())
            return QObject::tr("%1 has at address %2 the description \"%3\": %4.")
                .arg(source)
                .arg(it.key())
                .arg(it.value(), why);
    }
    return QString();
}
} // namespace

QString LoopPaste::zoneRangeRefusal(const devManager::LoopSnapshot& copy, int panelId, int panelType)
{
    QStringList beyond;
    int devices = 0;
    for (const QString& zone : copy.zones()) {
        if (ZoneNumber::fits(panelType, zone))
            continue;
        beyond << zone;
        devices += copy.devicesNaming(zone);
    }
    if (beyond.isEmpty())
        return QString();
    return QObject::tr("Controller %1 holds zones %2: %n device(s) of the copied loop %3 of controller %4 name %5.",
                       nullptr, devices)
        .arg(panelId)
        .arg(ZoneNumber::rangeText(panelType))
        .arg(copy.loopId)
        .arg(copy.panelId)
        .arg(beyond.join(QStringLiteral(", ")));
}

QString LoopPaste::refusal(const devManager::LoopSnapshot& copy, int panelId, int panelType,
                           const QMap<QString, QVariant>& target)
{
    const QString source = QObject::tr("The copied loop %1 of controller %2").arg(copy.loopId).arg(copy.panelId);
    if (panelType != copy.panelType)
        return QObject::tr("%1 belongs to another panel family: its device models and types cannot go into this loop.")
            .arg(source);
    // A loop holds the addresses its card gave it; a copy with others does
    // not fit (an empty loop holds none).
    for (int address : copy.addresses()) {
        if (!target.contains(QString::number(address)))
            return QObject::tr("%1 has address %2, which this loop does not have.").arg(source).arg(address);
    }
    const QString beyondRange = zoneRangeRefusal(copy, panelId, panelType);
    if (!beyondRange.isEmpty())
        return beyondRange;
    const QString text = textRefusal(copy, panelType, source);
    if (!text.isEmpty())
        return text;
    // A device naming a zone the project lacks would watch no zone at all.
    QStringList unknown;
    QString why;
    if (!devManager::unknownZones(copy, &unknown, &why))
        return QObject::tr("The project's zones could not be read: %1").arg(why);
    if (!unknown.isEmpty())
        return QObject::tr("%1 names %n zone(s) that this project does not have: %2.", nullptr, unknown.size())
            .arg(source, unknown.join(QStringLiteral(", ")));
    return QString();
}

bool LoopPaste::paste(devManager* target, const devManager::LoopSnapshot& copy)
{
    return EditAction::store(target, what(), [target, &copy]() -> dbManager::WriteResult {
        devManager::StoredRows before;
        QString why;
        if (!target->readStoredRows(&before, &why))
            return dbManager::WriteResult::refused(why);
        // The records shown before the paste; the paste's reading of the loop
        // makes new ones, so these stay as they are.
        QMap<QString, QVariant> shown;
        for (auto it = target->m_mapData.cbegin(); it != target->m_mapData.cend(); ++it)
            shown.insert(it.key(), target->deepCopy(it.value()));
        const dbManager::WriteResult pasted = target->pasteSnapshot(copy);
        if (!pasted)
            return pasted;
        target->initData(target->m_nPanelId, target->m_nId);
        if (!target->isRead())
            return dbManager::WriteResult::refused(target->readRefusal());
        // Back: the rows as stored before, every column by its row id, and
        // the records shown before. Should Back's commit be refused, the
        // pasted records are shown again.
        target->insertUndoStep([target, before, shown] {
            const dbManager::WriteResult restored = target->restoreStoredRows(before);
            if (!restored)
                return restored;
            const QMap<QString, QVariant> pasted = target->m_mapData;
            // Copies: the records shown from now on are edited in place.
            QMap<QString, QVariant> records;
            for (auto it = shown.cbegin(); it != shown.cend(); ++it)
                records.insert(it.key(), target->deepCopy(it.value()));
            target->m_mapData = records;
            EditAction::accepted(QObject::tr("Undoing the paste"), [target, pasted] {
                target->m_mapData = pasted;
                emit target->sigRefreshUI();
            });
            return restored;
        });
        EditAction::accepted(what(), [target] { target->dropLastUndo(); });
        return pasted;
    });
}

QString LoopPaste::doneText(const devManager::LoopSnapshot& copy, int targetRows)
{
    QString text = QObject::tr("Pasted loop %1 of controller %2 as it was copied: %n device(s).", nullptr,
                               copy.rows.size())
                       .arg(copy.loopId)
                       .arg(copy.panelId);
    const int kept = targetRows - copy.rows.size();
    if (kept > 0)
        text += QLatin1Char('\n')
            + QObject::tr("The %n device(s) of this loop at addresses the copy does not have are kept.", nullptr,
                          kept);
    return text;
}
