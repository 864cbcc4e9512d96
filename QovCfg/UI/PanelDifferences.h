#ifndef PANELDIFFERENCES_H
#define PANELDIFFERENCES_H

#include "Walk/PanelCompare.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

// What a compare read comes to, as the tables show it: one row per field
// that differs (the node, the row named as its table names it, the field's
// column caption, the project's and the panel's text), a row for a record
// one side has and the other has not, a row naming the records of a node
// that were not read and why (never counted as agreeing or missing), and a
// summary line per node.
class PanelDifferences
{
    Q_DECLARE_TR_FUNCTIONS(PanelDifferences)
public:
    struct Row
    {
        QString node;
        QString row;
        QString field;
        QString project;
        QString panel;
    };

    // `cutShortBy`: why the read stopped early, empty when it ended whole.
    PanelDifferences(const QList<ComparedNode>& nodes, const QString& cutShortBy);

    const QList<Row>& rows() const { return m_rows; }
    const QStringList& summary() const { return m_summary; }
    // The nodes compared, in the order read.
    const QStringList& nodes() const { return m_nodes; }
    // The status line's words for the whole compare.
    QString endLine() const { return m_endLine; }
    // Which fields are compared as the panel holds the project's value.
    static QString narrowedNote();

private:
    void compareNode(const ComparedNode& node, const QString& cutShortBy, int* differing);
    // Row names as the walks' end notes list them: the names given, then
    // how many more of `count`.
    static QString namesOf(const QStringList& names, int count);

    QList<Row> m_rows;
    QStringList m_summary;
    QStringList m_nodes;
    QString m_endLine;
};

#endif // PANELDIFFERENCES_H
