#include "CodeSelectDlg.h"
#include "ui_CodeSelectDlg.h"

#include "COM/AppDir.h"

#include <QMessageBox>
#include <QSettings>

namespace {
const char* const kLangKey = "settings/lang";
const char* const kDefaultLang = "English";
} // namespace

CodeSelectDlg::CodeSelectDlg(QWidget* parent) : QDialog(parent), ui(new Ui::CodeSelectDlg)
{
    ui->setupUi(this);
    // The texts are section names of QovCode.ini: stored as they read here.
    ui->comboBox_Lang->addItems({tr("English"), tr("Spain"), tr("France"), tr("Italian"), tr("Hungarian"),
                                 tr("Portuguese"), tr("Turkish"), tr("Russian")});
    const QSettings configIni(AppDir::configIni(), QSettings::IniFormat);
    const QString lang = configIni.value(QLatin1String(kLangKey), QLatin1String(kDefaultLang)).toString();
    const int index = ui->comboBox_Lang->findText(lang);
    ui->comboBox_Lang->setCurrentIndex(index >= 0 ? index : ui->comboBox_Lang->findText(tr(kDefaultLang)));
}

CodeSelectDlg::~CodeSelectDlg()
{
    delete ui;
}

void CodeSelectDlg::on_buttonBox_accepted()
{
    QSettings configIni(AppDir::configIni(), QSettings::IniFormat);
    configIni.setValue(QLatin1String(kLangKey), ui->comboBox_Lang->currentText());
    configIni.sync();
    // A file that could not be read or written keeps its old content; say so
    // rather than let the choice look stored.
    if (configIni.status() != QSettings::NoError)
        QMessageBox::warning(this, tr("warning"), tr("Can't modify file"));
    close();
}

void CodeSelectDlg::on_buttonBox_rejected()
{
    close();
}
