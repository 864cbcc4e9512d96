#ifndef QWIDGETSETCANRESTORE_H
#define QWIDGETSETCANRESTORE_H

#include "QWidgetPopup.h"

namespace Ui {
class QWidgetSetCanRestore;
}

// The relation settings of a graphic formula: auto reset, the link of causes
// to effects and the execution count. OK reports one byte through sendOk:
// AutoReset (255) while the auto-reset group is shown and checked, else the
// link type chosen; the grid reads the getters. It answers with that byte in
// place of the yes/no answer of the other pop-ups.
class QWidgetSetCanRestore : public QWidgetPopup
{
    Q_OBJECT
public:
    enum SetType { setRestore = 0, setAndOr = 1 };
    enum { AutoReset = 255 };

    QWidgetSetCanRestore(SetType type, QWidget* parent = nullptr);
    ~QWidgetSetCanRestore() override;

    void setCanRestore(bool canRestore);
    bool getCanRestore() const;
    void setCanRestoreVisible(bool visible);
    bool isCanRestoreVisible() const { return bCanRestoreVisible; }
    void setLifetimeVisible(bool visible);
    bool isLifetimeVisible() const { return bLifetimeVisible; }
    // Shows link type `index`; a type the list has no item for (NOR, NOT of
    // the panel) shows none and is reported back unchanged unless the user
    // chooses one.
    void setNorNand(unsigned char index);
    void setLifetime(int n);
    int getLifetime() const;

signals:
    void sendOk(unsigned char isOk);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void on_pButton_ok_clicked();
    void on_pButton_cancel_clicked();
    void on_checkBox_clicked(bool checked);
    void on_checkBox_lifetime_clicked();
    void on_pushButton_minus_clicked();
    void on_pushButton_plus_clicked();

private:
    int number() const;

    Ui::QWidgetSetCanRestore* ui;
    bool bLifetimeVisible;
    bool bCanRestoreVisible;
    SetType m_setType;
    unsigned char m_nLinkType;
};

#endif // QWIDGETSETCANRESTORE_H
