#ifndef QWIDGETHANDKEYITEM_H
#define QWIDGETHANDKEYITEM_H

#include <QWidget>

struct Ui_QWidgetHandKeyItem;

// One key tile of a VelaN key panel: the key number and what the key does.
class QWidgetHandKeyItem : public QWidget
{
    Q_OBJECT
public:
    explicit QWidgetHandKeyItem(QWidget* parent = nullptr);
    ~QWidgetHandKeyItem() override;

    void setIndex(const int& keyNo);
    // Texts of 28 characters or more break once, after the 27th.
    void setText(const QString& text);
    QString text() const;
    void init();

signals:
    void sigClick(int keyNo);

private:
    void clicked();

    Ui_QWidgetHandKeyItem* ui;
};

#endif // QWIDGETHANDKEYITEM_H
