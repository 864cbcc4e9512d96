/*
 * Shows a Setting in its controls and collects the user's changes in the dialog's own copy.
 * invokeSetting stores the copy and has initUI build the button groups, fill the fields and
 * connect the position buttons. A click on a position button writes nPos at once, while direction,
 * unit and spacing are read when OK is pressed. Since nPos can change before a Cancel, use
 * getSetting only after the dialog was accepted.
 */
#include "creaseSettingDlg.h"
#include "ui_creaseSettingDlg.h"

#include <QButtonGroup>
#include <QDebug>
#include <QRegularExpressionValidator>

namespace {
const int kDigits = 6;
}

creaseSettingDlg::creaseSettingDlg(QWidget* parent) : QDialog(parent), ui(new Ui::creaseSettingDlg)
{
    ui->setupUi(this);
}

creaseSettingDlg::~creaseSettingDlg()
{
    delete ui;
}

void creaseSettingDlg::invokeSetting(Setting setting)
{
    m_setting = setting;
    initUI();
}

void creaseSettingDlg::setNumOnly(QLineEdit* edit)
{
    // The line edit owns the validator, so both are destroyed together.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), edit));
}

void creaseSettingDlg::initUI()
{
    setWindowTitle(tr("Increase/Decrease"));

    m_creaseGroup = new QButtonGroup(this);
    m_creaseGroup->addButton(ui->radioBtnInCrease);
    m_creaseGroup->addButton(ui->radioBtnDecrease);
    ui->radioBtnInCrease->setChecked(m_setting.bIncrease);
    ui->radioBtnDecrease->setChecked(!m_setting.bIncrease);

    // The loop below reads one character per button, so a text of any other length is replaced:
    // "12345" becomes "000000".
    if (m_setting.strStartNo.size() != kDigits)
        m_setting.strStartNo = QStringLiteral("000000");

    m_posGroup = new QButtonGroup(this);
    const QList<QPushButton*> positions = {ui->btnZone1, ui->btnZone2, ui->btnZone3,
                                           ui->btnZone4, ui->btnZone5, ui->btnZone6};
    for (int i = 0; i < positions.size(); ++i) {
        positions.at(i)->setText(m_setting.strStartNo.at(i));
        m_posGroup->addButton(positions.at(i));
        // Connected on each run of initUI; a second run would call the slot twice per click.
        connect(positions.at(i), &QPushButton::clicked, this, &creaseSettingDlg::sltPosSelected);
    }
    ui->btnZone6->setChecked(true);

    ui->spinBoxUnit->setValue(m_setting.nUnit);
    setNumOnly(ui->lineEdit_Spacing);
    ui->lineEdit_Spacing->setText(QString::number(m_setting.nSpacing));
}

// The position is the last character of the button's name: btnZone3 is 3.
void creaseSettingDlg::sltPosSelected()
{
    // sender() is null when the slot is called directly rather than by a signal; nPos then stays
    // as it is.
    if (QObject* button = sender())
        m_setting.nPos = button->objectName().right(1).toInt();
}

void creaseSettingDlg::on_btnOk_clicked()
{
    qDebug() << "creaseSettingDlg increase:" << m_setting.bIncrease << "checked:" << ui->radioBtnInCrease->isChecked()
             << ui->radioBtnDecrease->isChecked();
    m_setting.bIncrease = ui->radioBtnInCrease->isChecked();
    m_setting.nUnit = ui->spinBoxUnit->value();
    m_setting.nSpacing = ui->lineEdit_Spacing->text().toInt(); // empty or out of range: 0
    accept();
}

void creaseSettingDlg::on_btnCancel_clicked()
{
    reject();
}
