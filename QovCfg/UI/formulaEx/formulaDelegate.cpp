#include "formulaDelegate.h"

#include "UI/formulaEx/FormFormula.h"
#include "UI/formulaEx/FormItem.h"

#include <QComboBox>
#include <QEvent>
#include <QIntValidator>
#include <QLineEdit>

formulaDelegate::formulaDelegate(Type type, int panelId, QObject* parent, bool bRegExp)
    : QStyledItemDelegate(parent), m_type(type), m_bRegExp(bRegExp)
{
    if (m_type != POPDIALOG)
        return;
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
        if (m_bRegExp)
            edit->setValidator(new QIntValidator(0, 60, edit));
        return edit;
    }
    case COMBOBOX: {
        auto* combo = new QComboBox(parent);
        combo->addItems({QStringLiteral("x"), QStringLiteral("+"), QString()});
        return combo;
    }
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
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        model->setData(index, edit->text(), Qt::EditRole);
}

void formulaDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

bool formulaDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
