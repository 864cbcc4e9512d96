#ifndef QCOMBOBOXEX_H
#define QCOMBOBOXEX_H

#include <QComboBox>

class QListWidgetEx;
class QToolButton;

// A combo box whose drop-down is a grid of big cells in a pop-up centred on
// the screen, with "Ok" and "Close" under the grid. Its items live in the
// list widget that is both its model and its view.
class QComboBoxEx : public QComboBox
{
    Q_OBJECT
public:
    explicit QComboBoxEx(QWidget* parent = nullptr);
    ~QComboBoxEx() override;

    // true: two-line cells (the item text above its tool tip), 4 to a row;
    // false: one-line cells, 5 to a row.
    void setShowToolTip(bool on);

    void showPopup() override;

    QListWidgetEx* listView() const { return m_pListView; }
    QToolButton* okButton() const { return m_pBtnOk; }
    QToolButton* closeButton() const { return m_pBtnClose; }
    int itemWidth() const { return m_iItemWidth; }
    int rowItemCount() const { return m_iRowItemCount; }

    // The background of cell i: the two greys in a chessboard of
    // rowItemCount cells a row.
    static QColor cellColor(int i, int rowItemCount);

public slots:
    void slotBtnOK();
    void slotBtnClose();

private:
    QWidget* popupContainer() const;

    QListWidgetEx* m_pListView = nullptr;
    QToolButton* m_pBtnOk = nullptr;
    QToolButton* m_pBtnClose = nullptr;
    int m_iItemWidth = 140;
    int m_iRowItemCount = 5;
};

#endif // QCOMBOBOXEX_H
