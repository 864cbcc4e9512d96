#ifndef SENDTEXTS_H
#define SENDTEXTS_H

#include "Comm/QovCodeTable.h"

#include <QList>
#include <QString>
#include <QVariant>

// The stored texts of a download that the receiving family would show
// otherwise than the table does (cut, or with characters its code table
// cannot carry): To Panel lists them in one question before it sends.
class SendTexts
{
public:
    struct Changed {
        QString where;      // "Zone 000001", "Loop1 address 5" ...
        QString shown;      // the text as stored and shown
        QString received;   // the text the panel would show
    };

    // Reads the code table of the current language (QovCode.ini).
    SendTexts();
    // With a code table of the caller's.
    explicit SendTexts(const QovCodeTable& table);

    // Looks at the records of one branch (eumTreeBranchType) sent to a
    // panel of the type.
    void check(int panelType, int branch, const QList<QVariant>& records);

    const QList<Changed>& changed() const { return m_changed; }
    bool isEmpty() const { return m_changed.isEmpty(); }
    // "N texts will be cut or changed:" and the texts, at most `shown`
    // of them, each with what the panel would show.
    QString question(int shown = 10) const;

private:
    void add(int panelType, int field, const QString& where, const QString& text);

    QovCodeTable m_table;
    QList<Changed> m_changed;
};

#endif // SENDTEXTS_H
