#ifndef FORMULADELEGATE_H
#define FORMULADELEGATE_H

#include <QStyledItemDelegate>

class FormItem;

// The cell editors of the extended formula tables: a line edit (optionally
// for 0 to 60), the relation combo, or a line edit whose double click opens
// the device picker.
class formulaDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum Type { UNUSED = 0, LINEEDIT = 1, COMBOBOX = 2, POPDIALOG = 3 };

    // A POPDIALOG delegate builds its picker, whose answers go to the
    // FormFormula page given as parent.
    formulaDelegate(Type type, int panelId, QObject* parent, bool bRegExp = false);
    ~formulaDelegate() override;

    FormItem* picker() const { return m_pItem; }

    bool eventFilter(QObject* object, QEvent* event) override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    // A typed device code the picker could not have made is refused with a
    // message; the cell keeps what it held.
    bool acceptDeviceCode(QWidget* editor, const QString& code) const;
    // Why the controller cannot take the zone a typed code names; empty when it can.
    QString zoneRefusal(const QString& code, int panelType) const;

    Type m_type;
    FormItem* m_pItem = nullptr;
    bool m_bRegExp;
    int m_nPanelId;
    // The refusal box is up: the editor's focus loss commits once more.
    mutable bool m_bRefusing = false;
};

#endif // FORMULADELEGATE_H
