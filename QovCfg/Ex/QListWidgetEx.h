#ifndef QLISTWIDGETEX_H
#define QLISTWIDGETEX_H

#include <QListWidget>

// The grid of a QComboBoxEx pop-up: big cells flowing left to right.
class QListWidgetEx : public QListWidget
{
    Q_OBJECT
public:
    explicit QListWidgetEx(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

#endif // QLISTWIDGETEX_H
