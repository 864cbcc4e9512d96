#ifndef MODULETYPEDLG_H
#define MODULETYPEDLG_H

#include "UI/nodeTransDlg.h"

namespace Ui {
class moduleTypeDlg;
}

// "Device Model": the project's device models (spec_EN.csv) in a table of
// their own, read once when the dialog opens, with Download and Upload.
class moduleTypeDlg : public nodeTransDlg
{
    Q_OBJECT
public:
    explicit moduleTypeDlg(QWidget* parent = nullptr);
    ~moduleTypeDlg() override;

private:
    void init();

    Ui::moduleTypeDlg* ui;
};

#endif // MODULETYPEDLG_H
