#include "ZoneMove.h"

#include "Manager/ZoneReferences.h"
#include "Manager/dbManager.h"

#include <QMessageBox>
#include <QObject>
#include <QSqlDatabase>

namespace {
int g_runDepth = 0;
int g_runAnswer = QMessageBox::NoButton;   // "to All" answer of the running run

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
    return parts.join(QStringLiteral(", "));
}
} // namespace

ZoneMove::Run::Run()
{
    if (g_runDepth++ == 0)
        g_runAnswer = QMessageBox::NoButton;
}

ZoneMove::Run::~Run()
{
    if (--g_runDepth == 0)
        g_runAnswer = QMessageBox::NoButton;
}

ZoneMove::ZoneMove(dbManager* zones) : m_pZones(zones) {}

ZoneMove::~ZoneMove()
{
    if (!m_bOpen)
        return;
    if (m_zone->strZoneId == m_newNo)
        m_pZones->commit();
    else
        m_pZones->rollback();
}

int ZoneMove::ask(const QString& oldNo, const QString& newNo, const QString& named)
{
    if (g_runAnswer == QMessageBox::YesToAll || g_runAnswer == QMessageBox::NoToAll)
        return g_runAnswer;
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    if (g_runDepth > 0)
        buttons |= QMessageBox::YesToAll | QMessageBox::NoToAll;
    const int answer = QMessageBox::question(
        nullptr, QObject::tr("Renumber Zone"),
        QObject::tr("Zone %1 is named by %2.\nMove them to zone %3?").arg(oldNo, named, newNo), buttons,
        QMessageBox::Yes);
    if (answer == QMessageBox::YesToAll || answer == QMessageBox::NoToAll)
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
    if (!references.count(oldNo, &count) || count.total() == 0)
        return true;
    const int answer = ask(oldNo, newNo, namedBy(count));
    if (answer == QMessageBox::No || answer == QMessageBox::NoToAll)
        return true;
    if (answer != QMessageBox::Yes && answer != QMessageBox::YesToAll)
        return false;
    const bool open = m_pZones->transaction();
    if (!open || !references.move(oldNo, newNo)) {
        if (open)
            m_pZones->rollback();
        QMessageBox::warning(nullptr, QObject::tr("Renumber Zone"),
                             QObject::tr("What names zone %1 could not be moved: the zone keeps its number.")
                                 .arg(oldNo),
                             QMessageBox::Ok);
        return false;
    }
    m_zone = zone;
    m_newNo = newNo;
    m_bOpen = true;
    return true;
}
