#ifndef MODULETYPEINSERTDLG_H
#define MODULETYPEINSERTDLG_H

#include "COM/global.h"

#include <QDialog>
#include <QStringList>

class QTableWidget;

namespace Ui {
class moduleTypeInsertDlg;
}

// Edits which insertable device types of one device model are among its
// allowed types, on a copy of the record: the caller stores getModule()
// after Ok, and the record changes only once the file took it.
class moduleTypeInsertDlg : public QDialog
{
    Q_OBJECT
public:
    explicit moduleTypeInsertDlg(QWidget* parent = nullptr);
    ~moduleTypeInsertDlg() override;

    void setModule(SpecPtr spec);
    SpecPtr getModule() const { return m_spec; }

    static const char* const opInsert;
    static const char* const opRemove;

private slots:
    void on_btnOk_clicked();
    void sltCellChanged(int row, int column);

private:
    void init();
    void fillTableWidget(QTableWidget* table, const QStringList& texts, int column);
    static QStringList getTableTextList(QTableWidget* table, int column);

    Ui::moduleTypeInsertDlg* ui;
    SpecPtr m_spec;
};

#endif // MODULETYPEINSERTDLG_H
