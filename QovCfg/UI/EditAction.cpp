#include "EditAction.h"

#include "Manager/StoreReason.h"
#include "Manager/dbManager.h"

#include <QApplication>
#include <QMessageBox>
#include <QSet>
#include <QTimer>

namespace {
EditAction* g_current = nullptr;

QSet<QString>& waitingMessages()
{
    static QSet<QString> texts;
    return texts;
}
} // namespace

EditAction::EditAction(dbManager* manager)
{
    if (g_current)
        return;
    g_current = this;
    m_owner = true;
    // Whatever the action notes for Back is one entry.
    dbManager::openUndoGroup();
    m_pManager = manager;
    // Rows the store would not let us read are not the stored ones: no
    // write may start from them.
    if (m_pManager && !m_pManager->isRead()) {
        refuse(QObject::tr("The change"), QObject::tr("It was not read: %1").arg(m_pManager->readRefusal()));
        return;
    }
    if (m_pManager) {
        const dbManager::WriteResult begun = m_pManager->beginWrite();
        m_open = begun.stored;
        if (!m_open) {
            refuse(QObject::tr("The change"), begun.reason);
            m_beginRefused = true;
        }
    }
}

EditAction::~EditAction()
{
    finish();
}

bool EditAction::mayStore()
{
    return !g_current || !g_current->m_refused;
}

void EditAction::accepted(const QString& what, const std::function<void()>& revert)
{
    if (!g_current)
        return;
    g_current->m_lastAccepted = what;
    if (revert)
        g_current->m_reverts.append(revert);
}

void EditAction::refused(const QString& what, const QString& reason)
{
    if (g_current)
        g_current->refuse(what, reason);
    else
        tell(what, reason);
}

void EditAction::refused(const QString& what, const dbManager::WriteResult& refusal)
{
    refused(what, refusal.told());
}

void EditAction::refuse(const QString& what, const QString& reason)
{
    // A refusal at the action's start knows no more than "the change": the
    // first write that names itself says what was not saved.
    if (m_refused && m_beginRefused && !what.isEmpty()) {
        m_beginRefused = false;
        m_what = what;
        return;
    }
    if (m_refused)
        return;
    m_refused = true;
    m_what = what;
    m_reason = reason;
}

bool EditAction::store(dbManager* manager, const QString& what, const std::function<dbManager::WriteResult()>& write)
{
    EditAction action(manager);
    // The editors hand the manager a new record: should the action's commit
    // be refused after the write, the manager's rows go back as they were.
    const QMap<QString, QVariant> rows = manager ? manager->m_mapData : QMap<QString, QVariant>();
    const std::function<void()> revert = [manager, rows] {
        if (manager)
            manager->m_mapData = rows;
    };
    if (!mayStore()) {
        // The action's start was refused: this write names what was not saved.
        refused(what, QString());
        return action.finish();
    }
    const dbManager::WriteResult written = write();
    if (!written) {
        revert();
        refused(what, written);
    } else {
        accepted(what, revert);
    }
    return action.finish();
}

bool EditAction::finish()
{
    if (!m_owner)
        return mayStore();
    if (m_finished)
        return !m_refused;
    m_finished = true;
    g_current = nullptr;
    dbManager::closeUndoGroup();
    if (m_open) {
        if (m_refused) {
            m_pManager->rollback();
        } else {
            const dbManager::WriteResult committed = m_pManager->commitWrite(); // a refused commit is undone there
            if (!committed.stored)
                refuse(m_lastAccepted.isEmpty() ? QObject::tr("The change") : m_lastAccepted, committed.reason);
        }
    }
    if (!m_refused)
        return true;
    for (int i = m_reverts.size() - 1; i >= 0; --i)
        m_reverts.at(i)();
    m_reverts.clear();
    tell(m_what, m_reason);
    return false;
}

void EditAction::tell(const QString& what, const QString& reason)
{
    // The user's words first, the store's own text after them.
    const QString because =
        reason.trimmed().isEmpty() ? QObject::tr("The project store refused it.") : StoreReason::inWords(reason);
    const QString text = QObject::tr("%1 could not be saved; the stored value is kept.\n%2").arg(what, because);
    if (waitingMessages().contains(text))
        return;
    waitingMessages().insert(text);
    QTimer::singleShot(0, qApp, [text] {
        QMessageBox::critical(QApplication::activeWindow(), QObject::tr("Error"), text, QMessageBox::Ok);
        waitingMessages().remove(text);
    });
}
