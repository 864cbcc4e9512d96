#ifndef PANELCOMPARE_H
#define PANELCOMPARE_H

#include "Manager/dbManager.h"
#include "Walk/NodeWalk.h"

#include <QList>
#include <QPair>
#include <QObject>
#include <QString>
#include <QStringList>

class WalkHost;

// What Compare with Panel read of one node: the project's rows it asked the
// panel for and the panel's answers as To PC would take them, neither stored.
struct ComparedNode
{
    QString caption;       // the node as the user knows it
    int type = 0;          // its tree branch
    int branch = 0;        // what its run read: the branch, or a formula type's
    int panelType = 0;     // the family that answered
    int panelId = 0;
    int id = 0;
    QStringList keys;      // the rows asked for, in table order
    dbManager::AnswerRows project; // by row-map key
    dbManager::AnswerRows panel;   // answered, by row-map key
    bool compared = true;  // false: its kind of record is read, not compared
    bool whole = true;     // false: the read was cut short, or never started
    bool reached = true;   // false: the walk was cut short before this run
    bool ownRows = false;  // keyed by the node's row map (not by what was sent)
    // The project's rows the panel was not asked for, as it cannot hold
    // them, in table order, and why in the words To PC says it ("not asked
    // for, the panel holds zones 000001 to 000060"); and To PC's whole note.
    QStringList unasked;
    QString unaskedWhy;
    QString unaskedNote;
    // The rows asked for that the panel did not answer, its read ending
    // with those it did, as To PC ends then; and To PC's words for them.
    QStringList unanswered;
    QString unansweredNote;
};

// Compare with Panel over a node and its descendants: the read of To PC, run
// by run through the node walk, whose answers are kept here instead of
// being stored. Nothing of the project changes: no row, file or undo entry.
class PanelCompare : public QObject
{
    Q_OBJECT
public:
    PanelCompare(WalkHost* host, NodeWalk* walk, QObject* parent = nullptr);

    // False when it ended before anything was read (the walk's end line is
    // shown then).
    bool run(TreeNode* node, const QString& unread);
    const QList<ComparedNode>& nodes() const { return m_nodes; }
    // Why the read stopped early ("Cancel" or the link's reason); empty
    // when it read everything.
    QString cutShortBy() const;

private:
    void take(TreeNode* node, int branch, const QList<QVariant>& asked, const QList<EventPtr>& answers,
              NodeWalk::RunRead read);
    // The node's entry of m_nodes for the run's branch, made at its first run.
    ComparedNode& entry(TreeNode* node, int branch, const QList<QVariant>& asked);
    // The rows of the node the walk asks for, by row-map key; the rows it
    // selects that the panel cannot hold go to the entry's unasked rows.
    QStringList askedKeys(TreeNode* node, ComparedNode* compared) const;
    // The keys of a key panel past what the panel holds.
    void noteUnaskedKeys(TreeNode* node, ComparedNode* compared) const;
    // The rows asked for that a read ended without.
    void noteUnanswered(TreeNode* node, ComparedNode* compared) const;

    WalkHost* m_host;
    NodeWalk* m_walk;
    QList<ComparedNode> m_nodes;
    // The node and branch of each of m_nodes, in the same order, while it runs.
    QList<QPair<TreeNode*, int>> m_read;
};

#endif // PANELCOMPARE_H
