#ifndef FORMCODECHKWIDGET_H
#define FORMCODECHKWIDGET_H

#include "Manager/project.h"

#include <QList>
#include <QWidget>

namespace Ui {
class FormCodeChkWidget;
}

// The pane below the table view that lists the loop devices sharing one
// device code, as the CodeChk button found them.
class FormCodeChkWidget : public QWidget
{
    Q_OBJECT
public:
    explicit FormCodeChkWidget(QWidget* parent = nullptr);
    ~FormCodeChkWidget() override;

    void invoke(QList<project::repeatedInfo> list);
    void initUI();

private slots:
    void on_btnClose_clicked();

private:
    Ui::FormCodeChkWidget* ui;
};

#endif // FORMCODECHKWIDGET_H
