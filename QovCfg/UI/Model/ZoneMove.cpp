#include "ZoneMove.h"

#include "COM/ZoneNumber.h"
#include "Manager/ZoneReferences.h"
#include "Manager/dbManager.h"
#include "UI/EditAction.h"

#include <QMessageBox>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>

namespace {
int g_runDepth = 0;
int g_runAnswer = QMessageBox::NoButton;   // "to All" answer of the running run
// The numbers named anywhere, read once per run (a run may renumber
// thousands of zones over a large site); kept up to date by the moves.
bool g_namedRead = false;
QSet<QString> g_named;

// False when nothing names the number (certain only within a run).
bool mayBeNamed(const ZoneReferences& references, const QString& number)
{
    if (g_runDepth == 0)
        return true;
    if (!g_namedRead)
        g_namedRead = references.namedNumbers(&g_named);
    return !g_namedRead || g_named.contains(number);
}

QString namedBy(const ZoneReferences::Count& count)
{
    QStringList parts;
    if (count.devices)
        parts << QObject::tr("%n device(s)", nullptr, count.devices);
    if (count.repeaters)
        parts << QObject::tr("%n repeater(s)", nullptr, count.repeaters);
    if (count.keys)
        parts << QObject::tr("%n key(s)", nullptr, count.keys);
    if (count.formulaItems)
        parts << QObject::tr("%n formula item(s)", nullptr, count.formulaItems);
    if (count.extendedFormulas)
        parts << QObject::tr("%n extended formula(s)", nullptr, count.extendedFormulas);
    return parts.join(QStringLiteral(", "));
}
} // namespace

ZoneMove::Run::Run()
{
    if (g_runDepth++ == 0) {
        g_runAnswer = QMessageBox::NoButton;
        g_namedRead = false;
    }
}

ZoneMove::Run::~Run()
{
    if (--g_runDepth == 0) {
        g_runAnswer = QMessageBox::NoButton;
        g_namedRead = false;
        g_named.clear();
    }
}

ZoneMove::ZoneMove(dbManager* zones) : m_pZones(zones) {}

ZoneMove::~ZoneMove()
{
    if (!m_bOpen)
        return;
    if (m_zone->strZoneId != m_newNo) {
        m_pZones->rollback();
        return;
    }
    const dbManager::WriteResult committed = m_pZones->commitWrite();
    if (!committed) {
        EditAction::refused(QObject::tr("The zone table"), committed);
        return;
    }
    if (m_journal.isEmpty())
        return;
    // Back gives the references back with the zone's number, in the same
    // entry (the running action's), exactly the rows that moved.
    const ZoneReferences::Journal journal = m_journal;
    m_pZones->insertUndoStep([journal] {
        QString refusal;
        if (ZoneReferences(QSqlDatabase::database(dbManager::projectConnection(), false)).restore(journal, &refusal))
            return dbManager::WriteResult();
        return dbManager::WriteResult::refused(refusal);
    });
    dbManager* zones = m_pZones;
    EditAction::accepted(QObject::tr("The zone table"), [zones] { zones->dropLastUndo(); });
}

bool ZoneMove::refuseBeyondRange(const ZoneReferences& references, const QString& oldNo, const QString& newNo)
{
    QVector<ZoneReferences::Holder> holders;
    QString text;
    if (!references.cannotHold(oldNo, newNo, &holders)) {
        text = QObject::tr("What names zone %1 could not be read: the zone keeps its number.").arg(oldNo);
    } else if (!holders.isEmpty()) {
        QStringList lines;
        for (const ZoneReferences::Holder& holder : holders)
            lines << QObject::tr("Controller %1 holds zones %2, and %n of its rows name zone %3.", nullptr, holder.rows)
                         .arg(holder.controllerId)
                         .arg(ZoneNumber::rangeText(holder.panelType), oldNo);
        text = QObject::tr("Zone %1 cannot become zone %2:").arg(oldNo, newNo) + QLatin1Char('\n')
               + lines.join(QLatin1Char('\n')) + QLatin1Char('\n')
               + QObject::tr("Zone %1 keeps its number.").arg(oldNo);
    }
    if (text.isEmpty())
        return false;
    // Once per user action, as for a number in use: a run goes on with the
    // zones that can move.
    static quint64 toldIn = 0;
    const quint64 action = dbManager::undoGroup();
    if (action == 0 || action != toldIn)
        QMessageBox::warning(nullptr, QObject::tr("Renumber Zone"), text, QMessageBox::Ok);
    toldIn = action;
    return true;
}

void ZoneMove::refuseTaken(const QString& oldNo, const QString& newNo)
{
    // Once per user action: a write over several cells or a run may meet
    // the number more than once.
    static quint64 toldIn = 0;
    const quint64 action = dbManager::undoGroup();
    if (action != 0 && action == toldIn)
        return;
    toldIn = action;
    QMessageBox::warning(nullptr, QObject::tr("Renumber Zone"),
                         QObject::tr("Zone number %1 is in use by another zone, shown or hidden: zone %2 keeps "
                                     "its number.")
                             .arg(newNo, oldNo),
                         QMessageBox::Ok);
}

// What names the zone moves with it or the zone keeps its number: left on
// a number no zone has, a device or a rule would watch no zone at all.
int ZoneMove::ask(const QString& oldNo, const QString& newNo, const QString& named)
{
    if (g_runAnswer == QMessageBox::YesToAll)
        return g_runAnswer;
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::Cancel;
    if (g_runDepth > 0)
        buttons |= QMessageBox::YesToAll;
    const int answer = QMessageBox::question(
        nullptr, QObject::tr("Renumber Zone"),
        QObject::tr("Zone %1 is named by %2.\nMove them to zone %3?").arg(oldNo, named, newNo), buttons,
        QMessageBox::Yes);
    if (answer == QMessageBox::YesToAll)
        g_runAnswer = answer;
    return answer;
}

bool ZoneMove::prepare(const ZoneInfoPtr& zone, const QString& newNo)
{
    if (!m_pZones || !zone || m_bOpen)
        return true;
    const QString oldNo = zone->strZoneId;
    const ZoneReferences references(QSqlDatabase::database(dbManager::projectConnection(), false));
    ZoneReferences::Count count;
    if (!mayBeNamed(references, oldNo) || !references.count(oldNo, &count) || count.total() == 0)
        return true;
    if (refuseBeyondRange(references, oldNo, newNo))
        return false;
    const int answer = ask(oldNo, newNo, namedBy(count));
    if (answer != QMessageBox::Yes && answer != QMessageBox::YesToAll)
        return false;
    const bool open = m_pZones->transaction();
    QString refusal;
    m_journal.clear();
    if (!open || !references.move(oldNo, newNo, &m_journal, &refusal)) {
        if (open)
            m_pZones->rollback();
        m_journal.clear();
        const QString text = refusal.isEmpty()
            ? QObject::tr("What names zone %1 could not be moved: the zone keeps its number.").arg(oldNo)
            : refusal + QLatin1Char('\n') + QObject::tr("Zone %1 keeps its number.").arg(oldNo);
        QMessageBox::warning(nullptr, QObject::tr("Renumber Zone"), text, QMessageBox::Ok);
        return false;
    }
    if (g_namedRead) {
        g_named.remove(oldNo);
        g_named.insert(newNo);
    }
    m_zone = zone;
    m_newNo = newNo;
    m_bOpen = true;
    return true;
}
