#ifndef EDITACTION_H
#define EDITACTION_H

#include "Manager/dbManager.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

// One user action that writes to the store: a cell, a write over several
// cells, a menu action, an editor's OK. Its writes are one transaction, all
// of them or none. The first write the store refuses ends the writing; at its
// end a refused action is rolled back, puts back in memory what its accepted
// writes changed (records, undo entries) and shows one message naming what
// could not be saved and the store's reason.
//
// Actions nest: one begun while another runs joins it, and only the
// outermost ends the transaction and tells the user. What the action notes
// for Back on a manager is one undo entry of that manager, whatever it
// changed. The window's thread only.
class EditAction
{
public:
    // Begins an action with a transaction on the manager's connection (none
    // without a manager), or joins the running one.
    explicit EditAction(dbManager* manager = nullptr);
    ~EditAction();

    EditAction(const EditAction&) = delete;
    EditAction& operator=(const EditAction&) = delete;

    // False once a write of the running action was refused: later writes of
    // it are skipped. True outside any action.
    static bool mayStore();
    // A write named `what` was accepted; `revert` puts memory back should the
    // action end refused. Outside an action nothing is kept.
    static void accepted(const QString& what, const std::function<void()>& revert);
    // A write named `what` was refused, for `reason`. Outside an action the
    // user is told at once.
    static void refused(const QString& what, const QString& reason);
    // The same for the refusal a write returned.
    static void refused(const QString& what, const dbManager::WriteResult& refusal);

    // An editor's store: `write` runs as an action of its own (or as part of
    // the running one); a refusal is told as `what`. True when stored. The
    // editor then shows what its manager holds, which is what is stored: a
    // refusal (of `write` or of the commit after it) puts the manager's rows
    // back.
    static bool store(dbManager* manager, const QString& what,
                      const std::function<dbManager::WriteResult()>& write);

    // Ends the action: true when all of it is stored. A joined action ends
    // with the outermost; finishing it again changes nothing.
    bool finish();

    // The message of a refused edit, shown once the running event is done
    // (an editor that closes does not commit twice into a box); the same
    // message already waiting is not repeated.
    static void tell(const QString& what, const QString& reason);

private:
    void refuse(const QString& what, const QString& reason);

    dbManager* m_pManager = nullptr;
    bool m_owner = false;
    bool m_open = false;        // a transaction level of this action
    bool m_finished = false;
    bool m_refused = false;
    bool m_beginRefused = false; // refused before any write named itself
    QString m_what;
    QString m_reason;
    QString m_lastAccepted;
    QList<std::function<void()>> m_reverts;
};

#endif // EDITACTION_H
