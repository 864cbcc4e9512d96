/*
 * Supplies the cell editors of the formula tables and checks device codes typed by hand before
 * they reach the model. The delegate's type, fixed at construction, decides which editor opens and
 * whether a picker dialog exists. A typed code passes from the editor through setModelData() to a
 * check of its form and then of its zone, and a refused one never gets written. A picked code
 * takes another way: the dialog's signal carries it straight to the page.
 */
#include "formulaDelegate.h"

#include "UI/formulaEx/FormFormula.h"
#include "UI/formulaEx/FormItem.h"
#include "UI/formulaEx/FormulaExText.h"
#include "COM/ZoneNumber.h"
#include "Manager/FormulaExZones.h"
#include "Manager/dbManager.h"

#include <QComboBox>
#include <QEvent>
#include <QIntValidator>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

formulaDelegate::formulaDelegate(Type type, int panelId, QObject* parent, bool bRegExp)
    : QStyledItemDelegate(parent), m_type(type), m_bRegExp(bRegExp), m_nPanelId(panelId)
{
    if (m_type != POPDIALOG)
        return;
    // The dialog has no parent, so the destructor deletes it. For the other types the pointer
    // stays null.
    m_pItem = new FormItem(panelId);
    if (auto* page = qobject_cast<FormFormula*>(parent))
        connect(m_pItem, &FormItem::sigSendOk, page, &FormFormula::sltRefreshTableWidget);
}

formulaDelegate::~formulaDelegate()
{
    delete m_pItem;
}

bool formulaDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(object);
    if (m_type == POPDIALOG && m_pItem && edit && event->type() == QEvent::MouseButtonDblClick) {
        m_pItem->setText(edit->text());
        // The modal dialog takes the focus from the line edit, which can commit and close that
        // editor, so the edit is not touched after exec(). Returning true keeps the double click
        // from also selecting a word.
        m_pItem->exec();
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void formulaDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
}

QWidget* formulaDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    switch (m_type) {
    case LINEEDIT:
    case POPDIALOG: {
        auto* edit = new QLineEdit(parent);
        // The range limits typing only; the validator belongs to the edit and goes with it.
        if (m_bRegExp)
            edit->setValidator(new QIntValidator(0, 60, edit));
        return edit;
    }
    case COMBOBOX: {
        auto* combo = new QComboBox(parent);
        // The empty entry marks the last condition: FormulaExText::compose() stops after a row
        // without a relation.
        combo->addItems({QStringLiteral("x"), QStringLiteral("+"), QString()});
        return combo;
    }
    // With no editor returned, the view opens none and the cell cannot be edited.
    case UNUSED:
        break;
    }
    return nullptr;
}

void formulaDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const int found = combo->findText(text);
        // A text that is not among the entries leaves the combo at its current entry.
        if (found >= 0)
            combo->setCurrentIndex(found);
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(text);
    }
}

void formulaDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        model->setData(index, combo->currentText(), Qt::EditRole);
    else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        // Only a changed code is checked: a stored one left as it was (say,
        // while the picker opens) passes unchanged.
        if (m_type == POPDIALOG && edit->text() != index.data(Qt::DisplayRole).toString()
            && !acceptDeviceCode(editor, edit->text()))
            return;
        model->setData(index, edit->text(), Qt::EditRole);
    }
}

bool formulaDelegate::acceptDeviceCode(QWidget* editor, const QString& code) const
{
    const int panelType = dbManager::getPanelType(m_nPanelId);
    // The form is checked first, so the zone is looked up only in a code that is well formed.
    QString refusal = FormulaExText::isDeviceCode(code, panelType) ? QString() : FormulaExText::deviceCodeHint(panelType);
    if (refusal.isEmpty())
        refusal = zoneRefusal(code, panelType);
    if (refusal.isEmpty())
        return true;
    // The box waits until the editor has closed: a modal box inside the
    // commit would take its focus and commit it again.
    if (!m_bRefusing) {
        // Set before the timer is started, so a second commit of the same editor is refused too
        // but queues no second box. It is cleared once the box is closed.
        m_bRefusing = true;
        // Window and delegate may both be gone by the time the timer fires or the box closes. A
        // null window just leaves the box without a parent, and the flag is reset only if the
        // delegate still exists.
        QPointer<QWidget> window = editor->window();
        QPointer<const formulaDelegate> self = this;
        QTimer::singleShot(0, [window, self, refusal]() {
            QMessageBox::warning(window, tr("Note"), refusal);
            if (self)
                self->m_bRefusing = false;
        });
    }
    return false;
}

// A code naming a zone the controller's family does not hold would reach
// the panel as another zone, or none.
QString formulaDelegate::zoneRefusal(const QString& code, int panelType) const
{
    // The added "=" turns the single code into a formula text with that code as its condition
    // part. Each zone found is padded to six digits, 12 to "000012", and the first refusal is
    // returned.
    for (int zone : FormulaExZones::named(code + QLatin1Char('='), panelType)) {
        const QString refusal =
            ZoneNumber::refusal(m_nPanelId, panelType, QStringLiteral("%1").arg(zone, 6, 10, QLatin1Char('0')));
        if (!refusal.isEmpty())
            return refusal;
    }
    return QString();
}

void formulaDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex&) const
{
    // The editor covers the whole cell.
    editor->setGeometry(option.rect);
}

bool formulaDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
