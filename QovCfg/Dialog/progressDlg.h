#ifndef PROGRESSDLG_H
#define PROGRESSDLG_H

#include <QDialog>

namespace Ui {
class progressDlg;
}

// The one progress display of transfers, imports and exports. It knows
// nothing of the run it shows: the run feeds setValue, a value equal to the
// maximum is the end (sigFinished), Cancel asks the run to stop (wasCanceled).
class progressDlg : public QDialog
{
    Q_OBJECT
public:
    explicit progressDlg(QWidget* parent = nullptr);
    ~progressDlg() override;

    void init();
    void setLableText(const QString& text);
    void setMinimum(int value);
    void setMaximum(int value);
    void setAutoClose(bool autoClose);
    void setCancelStatus();
    // A run whose panel has not answered for `seconds` s and is still
    // waited for: the text says so, with how long; 0 shows the run's text
    // again.
    void setSilence(int seconds);

    // Escape and the title bar's close button cancel the run as the Cancel
    // button does: hiding the dialog alone would leave the run going with
    // no way left to stop it.
    void reject() override;

signals:
    void wasCanceled();
    void sigFinished();

public slots:
    void setValue(int v);
    void on_btnCanccel_clicked();

private:
    int m_maxValue = 100;
    int m_minValue = 0;
    bool m_bAutoClose = false;
    QString m_text; // the run's text, shown when the panel answers
    Ui::progressDlg* ui;
};

#endif // PROGRESSDLG_H
