/*
 * Collects what a compare of a project node and its descendants finds, one entry for each node and
 * branch. The walk reads the panel and hands every run to a callback, which finds or creates the
 * run's entry and files the answers beside the project's records. Creating an entry settles which
 * keys were asked for, so it must come before the answers are sorted into it. The entry list and
 * the list of node and branch pairs are parallel: the same index in both means the same run.
 */
#include "Walk/PanelCompare.h"

#include "COM/KeyPanel.h"
#include "COM/RowOrder.h"
#include "COM/ZoneNumber.h"
#include "Comm/transfer.h"
#include "Walk/WalkHost.h"

PanelCompare::PanelCompare(WalkHost* host, NodeWalk* walk, QObject* parent)
    : QObject(parent), m_host(host), m_walk(walk)
{
}

// The previous result is dropped even when this returns false.
bool PanelCompare::run(TreeNode* node, const QString& unread)
{
    m_nodes.clear();
    m_read.clear();
    const bool ran = m_walk->runCompare(node, unread,
                                        [this](TreeNode* read, int branch, const QList<QVariant>& asked,
                                               const QList<EventPtr>& answers, NodeWalk::RunRead how) {
                                            take(read, branch, asked, answers, how);
                                        });
    // The pairs hold raw node pointers and serve only to find entries during the run; the entries
    // themselves stay for the caller.
    m_read.clear();
    return ran;
}

// An error takes precedence over a cancel; an empty string means the walk recorded neither.
QString PanelCompare::cutShortBy() const
{
    if (!m_walk->walkError().isEmpty())
        return m_walk->walkError();
    return m_walk->walkCancelled() ? tr("Cancel") : QString();
}

QStringList PanelCompare::askedKeys(TreeNode* node, ComparedNode* compared) const
{
    const dbManager* manager = node->pManager.data();
    const QStringList keys = keysByNumber(manager->m_mapData);
    QStringList asked;
    QStringList outside;
    // A row is an index into the keys sorted by number, not a key itself. With three keys and the
    // range 0, 2, 5, rows 0 and 2 are taken and 5 is dropped.
    for (int row : m_walk->getRange(node)) {
        if (row < 0 || row >= keys.size())
            continue;
        // A serial panel is not asked for a zone it cannot hold: that zone
        // is not read, as To PC does not read it.
        if (node->type == bran_zone && node->nPanelType != Lumox_LPCB) {
            const ZoneInfoPtr zone = manager->m_mapData.value(keys.at(row)).value<ZoneInfoPtr>();
            if (!zone || !ZoneNumber::heldBy(node->nPanelType, zone->strZoneId)) {
                compared->unasked << keys.at(row);
                // A key without a zone record is still listed as unasked, but has no number to
                // give the note.
                if (zone)
                    outside << zone->strZoneId;
                continue;
            }
        }
        asked << keys.at(row);
    }
    if (!outside.isEmpty()) {
        compared->unaskedWhy = ZoneNumber::outsideWords(node->nPanelType, false);
        compared->unaskedNote = ZoneNumber::outsideNote(node->nPanelType, outside, false);
    }
    return asked;
}

// Needs the entry's keys filled in already: whatever record is not among them counts as unasked.
void PanelCompare::noteUnaskedKeys(TreeNode* node, ComparedNode* compared) const
{
    const dbManager* manager = node->pManager.data();
    QStringList numbers;
    for (const QString& key : keysByNumber(manager->m_mapData)) {
        const HKPtr record = manager->m_mapData.value(key).value<HKPtr>();
        if (compared->keys.contains(key) || !record)
            continue;
        // A VelaN key panel has no LEDs: a row of one is no key of it.
        if (record->type == LED && node->nPanelType == CONTROLLER_VelaN)
            continue;
        compared->unasked << key;
        numbers << QString::number(record->id);
    }
    if (numbers.isEmpty())
        return;
    compared->unaskedWhy = KeyPanel::outsideWords(node->nPanelType, false);
    compared->unaskedNote = KeyPanel::outsideNote(node->nPanelType, node->id, numbers, false);
}

// Runs after the answers are filed, since a key counts as unanswered when the panel's rows lack
// it. Asked for 1 to 5 and answered for 1 to 3, keys 4 and 5 are noted.
void PanelCompare::noteUnanswered(TreeNode* node, ComparedNode* compared) const
{
    QList<int> numbers;
    for (const QString& key : qAsConst(compared->keys)) {
        if (compared->panel.contains(key) || compared->unanswered.contains(key))
            continue;
        compared->unanswered << key;
        if (const HKPtr record = compared->project.value(key).value<HKPtr>())
            numbers << record->id;
    }
    if (node->type == bran_zcb && !numbers.isEmpty())
        compared->unansweredNote = KeyPanel::unansweredNote(node->id, numbers, false);
}

// The reference points into the entry list, so it must not be kept across a call that appends
// another entry.
ComparedNode& PanelCompare::entry(TreeNode* node, int branch, const QList<QVariant>& asked)
{
    const int index = m_read.indexOf(qMakePair(node, branch));
    if (index >= 0)
        return m_nodes[index];
    dbManager* manager = node->pManager.data();
    ComparedNode compared;
    compared.caption = m_host->nodeCaption(node);
    compared.type = node->type;
    compared.branch = branch;
    compared.panelType = node->nPanelType;
    compared.panelId = node->nPanelId;
    compared.id = node->id;
    // Records the panel holds in the order sent (formulas, keys) are keyed
    // as the manager keys their answers; the others by the rows asked for.
    if (!manager->sentRows(asked, &compared.keys, &compared.project)) {
        compared.keys = askedKeys(node, &compared);
        for (const QString& key : qAsConst(compared.keys))
            compared.project.insert(key, manager->m_mapData.value(key));
        // Marks that the keys came from the walk's range, which makes the answers subject to the
        // stricter row filter when they are filed.
        compared.ownRows = true;
    } else if (node->type == bran_zcb) {
        noteUnaskedKeys(node, &compared);
    }
    // What the panel was not asked for is not read: the project's record
    // is there to name it, never to count it.
    for (const QString& key : qAsConst(compared.unasked))
        compared.project.insert(key, manager->m_mapData.value(key));
    // Both lists grow together here; appending to one alone would make later lookups return
    // another run's entry.
    m_nodes << compared;
    m_read << qMakePair(node, branch);
    return m_nodes.last();
}

void PanelCompare::take(TreeNode* node, int branch, const QList<QVariant>& asked, const QList<EventPtr>& answers,
                        NodeWalk::RunRead read)
{
    dbManager* manager = node ? node->pManager.data() : nullptr;
    if (!manager)
        return;
    ComparedNode& compared = entry(node, branch, asked);
    // Once false, this stays false: a run cut short is not made whole by a later complete run of
    // the same node and branch.
    compared.whole = compared.whole && (read == NodeWalk::ReadWhole || read == NodeWalk::ReadAnswered);
    compared.reached = compared.reached && read != NodeWalk::NotReached;
    // The entry already exists by now, so a run that was never started still appears in the
    // result, without panel rows.
    if (read == NodeWalk::NotReached)
        return;
    dbManager::AnswerRows rows;
    // The call stands left of the && so that it always fills the rows, even when an earlier run
    // has already set the flag to false.
    compared.compared = manager->answerRows(answers, &rows) && compared.compared;
    // A row the project does not have at all is kept. If the project holds 1 to 5, only 1 to 3
    // were asked for and the panel returns 4 and 6, then 4 is skipped and 6 is filed.
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        // A row of the project that was not asked for is not compared.
        if (compared.unasked.contains(it.key())
            || (compared.ownRows && !compared.project.contains(it.key()) && manager->m_mapData.contains(it.key())))
            continue;
        compared.panel.insert(it.key(), it.value());
    }
    if (read == NodeWalk::ReadAnswered)
        noteUnanswered(node, &compared);
}
