/*
 * Puts the yes/no questions that come before a deletion and returns true only for a clicked Yes or
 * when there is nothing to lose. Each public function builds its title and text and hands them to
 * ask(), which shows a modal box. One static flag in ask() is shared by all the questions, so only
 * one can be open at a time.
 */
#include "UI/ConfirmRemoval.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QStringList>

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("ConfirmRemoval", text);
}

// Keeps the order of the list: 1 and 3 give "1, 3".
QString numbers(const QList<int>& list)
{
    QStringList texts;
    for (int n : list)
        texts << QString::number(n);
    return texts.join(QStringLiteral(", "));
}

bool ask(QWidget* parent, const QString& title, const QString& text)
{
    // The box takes the focus from a cell editor, which commits again: that
    // second change is not the user's and is refused.
    static bool asking = false;
    // The box runs its own event loop, so ask() can be entered again before it returns. The inner
    // call gets false, the same as No.
    if (asking)
        return false;
    // Must be reset on each way out below, or every later question would be answered No without
    // being shown.
    asking = true;
    // No is the default button, so a stray Enter deletes nothing.
    const bool yes = QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                           QMessageBox::No)
        == QMessageBox::Yes;
    asking = false;
    return yes;
}
} // namespace

bool ConfirmRemoval::controller(QWidget* parent, const QString& caption)
{
    return ask(parent, tr("Delete Panel"),
               tr("Delete the controller \"%1\" with all its loops, devices, key panels and formulas? "
                  "This cannot be undone. Its log records are kept in the project, apart: no controller added "
                  "later under its id shows them.")
                   .arg(caption));
}

bool ConfirmRemoval::controllerWithoutLog(QWidget* parent, const QString& caption, const QString& why)
{
    // The two-argument arg() replaces both markers in one pass. With chained calls, a caption such
    // as "Hall %2" would have its own "%2" replaced by the reason.
    return ask(parent, tr("Delete Panel"),
               tr("Delete the controller \"%1\" with all its loops, devices, key panels and formulas? "
                  "This cannot be undone. Its log records cannot be kept apart: %2. They stay in that file, as it "
                  "is, under the id of the controller.")
                   .arg(caption, why));
}

bool ConfirmRemoval::loops(QWidget* parent, const QList<int>& loops)
{
    if (loops.isEmpty())
        return true;
    return ask(parent, tr("Remove loop card"),
               tr("Loop %1 holds configured devices. Removing the card deletes them. Remove it?").arg(numbers(loops)));
}

bool ConfirmRemoval::keyPanels(QWidget* parent, const QList<int>& panels)
{
    if (panels.isEmpty())
        return true;
    return ask(parent, tr("Lower key panel count"),
               tr("ZCP %1 holds defined keys. Lowering the count deletes the key panel with its keys. Go on?")
                   .arg(numbers(panels)));
}
