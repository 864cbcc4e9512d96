#ifndef QWIDGETLOOPADD_H
#define QWIDGETLOOPADD_H

#include <QPointer>
#include <QWidget>

class dbManager;
class loopsManager;

namespace Ui {
class QWidgetLoopAdd;
}

// The loops of a Lumo8 panel: loop n is a single loop card in slot n - 1.
// One list offers the loops 1 to 10 that are missing, the other those present.
class QWidgetLoopAdd : public QWidget
{
    Q_OBJECT
public:
    QWidgetLoopAdd(dbManager* pManager, QWidget* parent = nullptr);
    ~QWidgetLoopAdd() override;

    void initLoopCombox();

private slots:
    void on_pushButton_add_clicked();
    void on_pushButton_del_clicked();

private:
    void putCard(const QString& loopText, int cardType, const QString& name);

    Ui::QWidgetLoopAdd* ui;
    // The node's manager; null once the node is freed (the widget may wait
    // for its own deletion a little longer).
    QPointer<loopsManager> m_pLoopsManager;
};

#endif // QWIDGETLOOPADD_H
