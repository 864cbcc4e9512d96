#include "progressDlg.h"
#include "ui_progressDlg.h"

progressDlg::progressDlg(QWidget* parent) : QDialog(parent), ui(new Ui::progressDlg)
{
    ui->setupUi(this);
    init();
}

progressDlg::~progressDlg()
{
    delete ui;
}

void progressDlg::init()
{
    setWindowTitle(tr("Progress"));
    m_text.clear();
    ui->label->setText(QString());
    m_minValue = 0;
    m_maxValue = 100;
    ui->progressBar->setMinimum(0);
    ui->progressBar->setMaximum(100);
    ui->progressBar->setAlignment(Qt::AlignCenter);
}

void progressDlg::setLableText(const QString& text)
{
    m_text = text;
    ui->label->setText(text);
}

void progressDlg::setSilence(int seconds)
{
    if (seconds <= 0) {
        ui->label->setText(m_text);
        return;
    }
    ui->label->setText(
        tr("No answer from the panel for %1 s; still waiting. Cancel stops the transfer.").arg(seconds));
}

void progressDlg::setMinimum(int value)
{
    m_minValue = value;
    ui->progressBar->setMinimum(value);
}

void progressDlg::setMaximum(int value)
{
    m_maxValue = value;
    ui->progressBar->setMaximum(value);
}

void progressDlg::setAutoClose(bool autoClose)
{
    m_bAutoClose = autoClose;
}

// Every value equal to the maximum ends the run again: nothing is latched,
// so a run whose maximum changes (an upload announcing its answers) can end
// on whatever value reaches the maximum last set.
void progressDlg::setValue(int v)
{
    ui->progressBar->setValue(v);
    if (v != m_maxValue)
        return;
    emit sigFinished();
    if (m_bAutoClose)
        hide();
}

// Hidden before the signal, so a receiver that starts the next run at once
// finds the dialog ready for it (a run's start sets its range and value).
// The bar keeps the progress reached: a run that waits for the record on the
// wire shows the dialog again, and an empty bar would say nothing was done.
void progressDlg::setCancelStatus()
{
    hide();
    emit wasCanceled();
}

void progressDlg::reject()
{
    if (isVisible())
        setCancelStatus();
}

void progressDlg::on_btnCanccel_clicked()
{
    setCancelStatus();
}
