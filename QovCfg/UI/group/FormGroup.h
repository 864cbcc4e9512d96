#ifndef FORMGROUP_H
#define FORMGROUP_H

#include <QByteArray>
#include <QPointer>
#include <QStringList>
#include <QWidget>

struct Ui_FormGroup;
class QTableWidget;
class dbManager;
class groupManager;

// The network group masks of the node's panel toward every panel of the
// project: five event kinds and seven commands as check boxes, each click
// on a box stored at once.
class FormGroup : public QWidget
{
    Q_OBJECT
public:
    explicit FormGroup(dbManager* manager, QWidget* parent = nullptr);
    ~FormGroup() override;

public slots:
    void sltCellClicked(int row, int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initUI();
    QStringList getPanelIds();
    void setupTableWidget(QTableWidget* table);
    int getItemCheckeState(QTableWidget* table, int row, int column);
    ushort getFilteredPanelData(int panelId);
    QByteArray setFilteredPanelData(int panelId, ushort mask);
    // The mask bit of a check column of that table.
    int bitOf(QTableWidget* table, int column) const;

    Ui_FormGroup* ui;
    // The node's manager, not owned; a page kept hidden may outlive it.
    QPointer<groupManager> m_pManager;
};

#endif // FORMGROUP_H
