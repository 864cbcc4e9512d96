#include "Dialog/zoneSelectDlg.h"
#include "ui_zoneSelectDlg.h"

#include "COM/global.h"
#include "Manager/project.h"

zoneSelectDlg::zoneSelectDlg(QWidget* parent, const project* prj)
    : QDialog(parent), ui(new Ui::zoneSelectDlg)
{
    ui->setupUi(this);
    initComboBox(prj);
}

zoneSelectDlg::~zoneSelectDlg()
{
    delete ui;
}

void zoneSelectDlg::initComboBox(const project* prj)
{
    ui->comboBox_PanelType->clear();
    if (!prj)
        return;
    // The row map's own (text) key order: panel 10 comes before panel 2.
    const QMap<QString, QVariant> panels = prj->m_mapData;
    for (auto it = panels.cbegin(); it != panels.cend(); ++it) {
        const PanelInfo info = it.value().canConvert<PanelInfo>() ? it.value().value<PanelInfo>() : PanelInfo();
        ui->comboBox_PanelType->addItem(QStringLiteral("%1-%2").arg(info.id).arg(info.name), int(info.type));
    }
}

void zoneSelectDlg::on_pushButton_ok_clicked()
{
    m_nPanelType = ui->comboBox_PanelType->currentData().toInt();
    // Only the text before the first "-" is the id: the name may hold one.
    m_nPanelId = ui->comboBox_PanelType->currentText().split(QLatin1Char('-')).first().toInt(nullptr, 10);
    accept();
}

void zoneSelectDlg::on_pushButton_cancel_clicked()
{
    reject();
}
