/*
 * Edits up to three settings of a formula, namely auto reset, link type and execution count, and
 * reports a single byte on OK. Ticking auto reset locks the link list, and OK then sends AutoReset
 * in place of a list index. The count is not part of the answer and has to be read through
 * getLifetime. Group visibility must be set before the pop-up is shown, since showEvent derives
 * the height from it. Cancel hides the pop-up without emitting anything.
 */
#include "QWidgetSetCanRestore.h"
#include "ui_QWidgetSetCanRestore.h"

#include "CFormulaPictures.h"

#include <QIntValidator>
#include <QStyledItemDelegate>

QWidgetSetCanRestore::QWidgetSetCanRestore(SetType type, QWidget* parent)
    : QWidgetPopup(parent), ui(new Ui::QWidgetSetCanRestore), bLifetimeVisible(false), bCanRestoreVisible(false),
      m_setType(type), m_nLinkType(0)
{
    CFormulaPictures::init();
    ui->setupUi(this);
    setTitleStrip(ui->labTitle);
    ui->lineEdit_num->setValidator(new QIntValidator(0, 999, this));
    ui->comboBox_3->setItemDelegate(new QStyledItemDelegate(this));
    if (m_setType == setAndOr) {
        ui->widget_restore->hide();
        ui->widget_lifetime->hide();
    }
    hide(); // shown by the grid once it is loaded
}

QWidgetSetCanRestore::~QWidgetSetCanRestore()
{
    delete ui;
}

void QWidgetSetCanRestore::setCanRestore(bool canRestore)
{
    ui->checkBox->setChecked(canRestore);
}

bool QWidgetSetCanRestore::getCanRestore() const
{
    return ui->checkBox->isChecked();
}

void QWidgetSetCanRestore::setCanRestoreVisible(bool visible)
{
    bCanRestoreVisible = visible;
    ui->widget_restore->setVisible(visible);
    if (!visible) {
        // A hidden auto reset must neither be reported nor lock the link choice.
        ui->checkBox->setChecked(false);
        ui->comboBox_3->setEnabled(true);
    }
}

void QWidgetSetCanRestore::setLifetimeVisible(bool visible)
{
    bLifetimeVisible = visible;
    ui->widget_lifetime->setVisible(visible);
}

void QWidgetSetCanRestore::setNorNand(unsigned char index)
{
    m_nLinkType = index;
    ui->comboBox_3->setCurrentIndex(index < ui->comboBox_3->count() ? index : -1);
}

// 0 ticks the lifetime box and leaves 1 in the field as the starting count should the box be
// cleared; a negative n also shows 1 but leaves the box clear.
void QWidgetSetCanRestore::setLifetime(int n)
{
    ui->checkBox_lifetime->setChecked(n == 0);
    ui->lineEdit_num->setText(n <= 0 ? QStringLiteral("1") : QString::number(n));
    // setChecked does not emit clicked, so the slot is called by hand to enable or disable the
    // count controls.
    on_checkBox_lifetime_clicked();
}

int QWidgetSetCanRestore::getLifetime() const
{
    return ui->checkBox_lifetime->isChecked() ? 0 : number();
}

int QWidgetSetCanRestore::number() const
{
    return ui->lineEdit_num->text().toInt(); // 0 when empty
}

void QWidgetSetCanRestore::showEvent(QShowEvent* event)
{
    // With both groups shown this is 160 + 60 + 60 = 280, so the frame gets 279 and the layout
    // widget 249.
    const int h = 160 + (bCanRestoreVisible ? 60 : 0) + (bLifetimeVisible ? 60 : 0);
    setFixedHeight(h);
    ui->frame->setFixedHeight(h - 1);
    ui->verticAllayoutWidget->setFixedHeight(h - 31);
    QWidgetPopup::showEvent(event);
}

// sendOk here is this class's own byte signal, which hides the bool one of the base class;
// answer() would emit the bool one.
void QWidgetSetCanRestore::on_pButton_ok_clicked()
{
    if (bCanRestoreVisible && ui->checkBox->isChecked()) {
        emit sendOk(AutoReset);
    } else {
        const int index = ui->comboBox_3->currentIndex();
        emit sendOk(index >= 0 ? static_cast<unsigned char>(index) : m_nLinkType);
    }
    hide();
}

void QWidgetSetCanRestore::on_pButton_cancel_clicked()
{
    hide();
}

void QWidgetSetCanRestore::on_checkBox_clicked(bool checked)
{
    ui->comboBox_3->setEnabled(!checked);
}

void QWidgetSetCanRestore::on_checkBox_lifetime_clicked()
{
    const bool counted = !ui->checkBox_lifetime->isChecked();
    ui->pushButton_minus->setEnabled(counted);
    ui->pushButton_plus->setEnabled(counted);
    ui->lineEdit_num->setEnabled(counted);
}

void QWidgetSetCanRestore::on_pushButton_minus_clicked()
{
    const int n = number();
    // Stops at 1; an empty field reads as 0 and becomes 1 too.
    ui->lineEdit_num->setText(n > 1 ? QString::number(n - 1) : QStringLiteral("1"));
}

void QWidgetSetCanRestore::on_pushButton_plus_clicked()
{
    const int n = number();
    // Stops at 999, the upper bound of the field's validator.
    ui->lineEdit_num->setText(n > 998 ? QStringLiteral("999") : QString::number(n + 1));
}
