/*
 * Keeps the formula texts of one controller twice: as rows of the table FormulaEx and as a row map
 * keyed by formula number. initData() picks the controller and fills the map; the deletes and the
 * import then work on that controller. Rows are added by the saveValue() that takes one value; it
 * inserts and does not update, so a replacement deletes the old rows first. The map follows the
 * table: it changes after the statement has succeeded.
 */
#include "Manager/formulaExManager.h"

#include "COM/config.h"
#include "Comm/FormulaDefineEvent.h"
#include "Comm/PanelText.h"
#include "Manager/DbTransaction.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

// The table serves all controllers, so its rows are picked by ControllerId. It has no unique key
// on the formula number; keeping one row per number is up to the callers.
formulaExManager::formulaExManager()
    : dbManager(nullptr)
{
    m_db = QSqlDatabase::database(projectConnection());
    QSqlQuery query(m_db);
    if (!query.exec("CREATE TABLE IF NOT EXISTS FormulaEx (Id INTEGER NOT NULL PRIMARY KEY "
                    "AUTOINCREMENT, ControllerId INT (2), FormulaId INTEGER, Content VARCHAR (255))"))
        qWarning() << "formulaExManager:" << query.lastError().text();
}

void formulaExManager::initData(int panelId, int id)
{
    m_mapData = handleData(QString("SELECT * FROM FormulaEx WHERE ControllerId = %1 ORDER BY FormulaId")
                               .arg(panelId));
    m_nPanelId = panelId;
    m_nId = id;
}

// The key must be the one saveValue() inserts under, the formula number and not the row's Id;
// otherwise a stored formula would stand in the map twice.
QString formulaExManager::getKey(const QSqlQuery& query)
{
    return query.value("FormulaId").toString();
}

QVariant formulaExManager::getVariant(const QSqlQuery& query)
{
    FormulaExPtr formula(new FormulaEx);
    formula->nId = query.value("FormulaId").toInt();
    formula->nPanelId = query.value("ControllerId").toInt();
    formula->content = query.value("Content").toString();
    return QVariant::fromValue(formula);
}

dbManager::WriteResult formulaExManager::deleteRows()
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("DELETE FROM FormulaEx WHERE ControllerId = ?"));
    query.addBindValue(m_nPanelId);
    return execWrite(query);
}

dbManager::WriteResult formulaExManager::deleteAllFormula()
{
    // A refusal from refusedUnread() stops the delete, and the map is emptied only when the DELETE
    // has succeeded, so it never looks empty over rows that are still stored.
    WriteResult deleted = refusedUnread();
    if (deleted)
        deleted = deleteRows();
    if (deleted)
        m_mapData.clear();
    return deleted;
}

dbManager::WriteResult formulaExManager::replaceAllFormula(const QList<FormulaExPtr>& formulas)
{
    // A rollback restores the table but not the map, so the map is copied before
    // deleteAllFormula() empties it.
    const auto mapBefore = m_mapData;
    DbTransaction::Scope tx(m_db);
    // A transaction that did not open puts its refusal in `complete`, which ends the loop at its
    // first round. An empty list just leaves the controller without formulas; one null formula
    // undoes the whole replacement.
    WriteResult complete = tx.isOpen() ? deleteAllFormula() : refusalOf(tx);
    for (const FormulaExPtr& formula : formulas) {
        if (!complete)
            break;
        complete = saveValue(QVariant::fromValue(formula));
    }
    if (complete && !tx.commit())
        complete = refusalOf(tx);
    if (!complete) {
        tx.rollback();
        m_mapData = mapBefore;
    }
    return complete;
}

dbManager::WriteResult formulaExManager::saveValue(QVariant value)
{
    const FormulaExPtr formula = value.value<FormulaExPtr>();
    if (!formula)
        return WriteResult::refused(tr("there is no formula"));
    QSqlQuery query(m_db);
    query.prepare("INSERT INTO FormulaEx (ControllerId, FormulaId, Content) VALUES (?,?,?)");
    query.addBindValue(formula->nPanelId);
    query.addBindValue(formula->nId);
    // A null QString would be bound as NULL; an empty text is stored instead.
    query.addBindValue(formula->content.isNull() ? QString("") : formula->content);
    const WriteResult stored = execWrite(query);
    if (stored)
        m_mapData.insert(QString::number(formula->nId), value);
    return stored;
}

FormulaExPtr formulaExManager::event2FormulaInfo(EventPtr event, bool* ok)
{
    if (ok)
        *ok = false;
    // The cast gives null for a null event and for one of another kind; both leave *ok false.
    const QSharedPointer<FormulaDefineEvent> define = event.dynamicCast<FormulaDefineEvent>();
    if (!define)
        return FormulaExPtr();
    FormulaExPtr formula(new FormulaEx);
    formula->nId = define->m_nId;
    formula->nPanelId = define->m_nPanelId;
    formula->content = define->m_strContend;
    if (ok)
        *ok = true;
    return formula;
}

// `ok` must not be null here: it is read right after the call that sets it. That call has also
// proved the event's type, which is why a static cast is enough below.
FormulaExPtr formulaExManager::answered(const EventPtr& event, const QMap<QString, QVariant>& stored, bool* ok)
{
    const FormulaExPtr formula = event2FormulaInfo(event, ok);
    if (!*ok)
        return formula;
    const FormulaExPtr before = stored.value(QString::number(formula->nId)).value<FormulaExPtr>();
    formula->content = PanelText::formulaFromAnswer(m_nPanelType, before ? before->content : QString(),
                                                    formula->content,
                                                    event.staticCast<FormulaDefineEvent>()->m_baFormula);
    return formula;
}

bool formulaExManager::saveValue(QList<EventPtr> list)
{
    // The import clears the controller's formulas before it stores the
    // uploaded ones: a cancelled or failed import rolls back so the formulas
    // stored before stay. Each keeps its stored text when that text sends
    // back what the panel holds.
    bool cleared = false;
    // The first formula stored empties m_mapData, yet answered() still needs the earlier texts for
    // the formulas after it, hence the copy.
    const QMap<QString, QVariant> stored = m_mapData;
    return importEvents(list, [this, &cleared, &stored](const EventPtr& event) -> StoreResult {
        bool ok = false;
        const FormulaExPtr formula = answered(event, stored, &ok);
        if (!ok)
            return StoreSkipped;
        if (PanelText::isHeldFormulaBytes(m_nPanelType, formula->content))
            addImportNote(heldBytesNote(*formula));
        // The old rows go when the first usable formula arrives, not before: an upload without one
        // deletes nothing.
        if (!cleared) {
            const WriteResult deleted = deleteRows();
            if (!deleted)
                return deleted;
            m_mapData.clear();
            cleared = true;
        }
        // Stored under this manager's controller, whatever panel the answer names.
        formula->nPanelId = m_nPanelId;
        return saveValue(QVariant::fromValue(formula));
    });
}

QString formulaExManager::heldBytesNote(const FormulaEx& formula) const
{
    // An answer may hold more bytes than a define carries back.
    const QString why = PanelText::formulaRefusal(m_nPanelType, formula.content);
    // In the first text both values go in with one arg() call, so a percent sign in the refusal
    // text is not taken for the place of the next value.
    if (!why.isEmpty())
        return tr("Formula %1: the panel holds bytes that To Panel cannot send back, as %2; they are kept as the "
                  "panel sent them (%3)")
            .arg(formula.nId)
            .arg(why, formula.content);
    return tr("Formula %1: the panel holds bytes that no formula text gives; they are kept as the panel sent them "
              "(%2) and go back to it as they are")
        .arg(formula.nId)
        .arg(formula.content);
}

bool formulaExManager::answerRows(const QList<EventPtr>& events, AnswerRows* rows)
{
    for (const EventPtr& event : events) {
        bool ok = false;
        const FormulaExPtr formula = answered(event, m_mapData, &ok);
        if (ok)
            rows->insert(QString::number(formula->nId), QVariant::fromValue(formula));
    }
    return true;
}

bool formulaExManager::sentRows(const QList<QVariant>& sent, QStringList* keys, AnswerRows* rows)
{
    for (const QVariant& value : sent) {
        const FormulaExPtr formula = value.value<FormulaExPtr>();
        if (!formula)
            continue;
        // The panel's answer to what To Panel sent reads back as the stored
        // text (PanelText::formulaFromAnswer), as To PC keeps it.
        FormulaExPtr held(new FormulaEx(*formula));
        const QString key = QString::number(formula->nId);
        *keys << key;
        rows->insert(key, QVariant::fromValue(held));
    }
    return true;
}
