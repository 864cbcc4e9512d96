/*
 * Plays a user's mouse and keyboard on a table view and its cell editors through events sent
 * straight to the widgets. cellCentre() gives positions in viewport coordinates, so the viewport
 * gets the mouse events. doubleClickCell() returns the editor that chooseEntry() or typeAndEnter()
 * then works on, and both of these finish with settleEvents() so that the test sees the outcome.
 */
#include "TableDriver.h"

#include "ModalDriver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

namespace {
QPoint cellCentre(QTableView* view, int row, int column)
{
    const QModelIndex index = view->model()->index(row, column);
    view->scrollTo(index);
    return view->visualRect(index).center();
}

void mouse(QWidget* target, QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, target->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

void dragSelect(QTableView* view, int fromRow, int fromColumn, int toRow, int toColumn)
{
    QWidget* vp = view->viewport();
    const QPoint from = cellCentre(view, fromRow, fromColumn);
    mouse(vp, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // Located only after the press, because scrolling to the end cell may shift the view and make
    // the starting point stale.
    const QPoint to = cellCentre(view, toRow, toColumn);
    mouse(vp, QEvent::MouseMove, to, Qt::LeftButton);
    mouse(vp, QEvent::MouseButtonRelease, to, Qt::NoButton);
    // A later click must not pair with this release into a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 20);
}

QWidget* doubleClickCell(QTableView* view, int row, int column)
{
    const QPoint at = cellCentre(view, row, column);
    // A user's double click begins with a plain click, which lets the view note the pressed cell.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
    // Null when the double click opened no editor on the cell.
    return view->indexWidget(view->model()->index(row, column));
}

void clickCheckBox(QTableView* view, int row, int column)
{
    // The style is asked where the check indicator lies, since a click elsewhere in the cell would
    // not toggle it. This does not scroll, so the cell must be in view already.
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = view->visualRect(view->model()->index(row, column));
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    option.state |= QStyle::State_Enabled;
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}

void rightClickCell(QTableView* view, int row, int column)
{
    const QPoint at = cellCentre(view, row, column);
    // A right button press sent by hand brings no context menu event with it, so that event is
    // sent itself.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
}

QStringList contextMenuEntries(QTableView* view, int row, int column)
{
    ModalDriver driver;
    // Set up before the click, because a menu run with exec() holds the call until it closes.
    driver.chooseMenu(QString());
    rightClickCell(view, row, column);
    // An empty menu may close before the driver sees it.
    ModalDriver::waitFor([&] { return !driver.menus().isEmpty(); }, 300);
    return driver.menus().value(0);
}

bool chooseEntry(QWidget* editor, const QString& text)
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return false;
    const int entry = combo->findText(text, Qt::MatchExactly);
    if (entry < 0)
        return false;
    combo->showPopup();
    // The popup ignores a release that comes too soon after it opened.
    QTest::qWait(QApplication::doubleClickInterval() + 20);
    QAbstractItemView* list = combo->view();
    const QModelIndex index = list->model()->index(entry, combo->modelColumn());
    list->scrollTo(index);
    QCoreApplication::processEvents();
    const QPoint at = list->visualRect(index).center();
    // The popup makes the entry under the moving pointer current, so the move comes before the
    // click that chooses it.
    QTest::mouseMove(list->viewport(), at);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    settleEvents();
    return true;
}

bool typeAndEnter(QWidget* editor, const QString& text)
{
    QLineEdit* line = qobject_cast<QLineEdit*>(editor);
    // An editable combo box is typed into through its line edit; one that is not editable has
    // none, and the result is false.
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        line = combo->lineEdit();
    if (!line)
        return false;
    // The first key replaces the selected text; with an empty `text` the old content stays and is
    // entered again.
    line->selectAll();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
    settleEvents();
    return true;
}

QStringList visibleHeaderTexts(QTableView* view)
{
    QStringList captions;
    // Captions come in the model's column order, even where the user has moved columns in the
    // view.
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (!view->isColumnHidden(c))
            captions << view->model()->headerData(c, Qt::Horizontal).toString();
    return captions;
}

void settleEvents()
{
    QCoreApplication::processEvents();
    // Objects given to deleteLater() may outlast processEvents(), so their deletion is forced
    // here; the last round handles what the deletions posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
