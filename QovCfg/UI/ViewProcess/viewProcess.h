#ifndef VIEWPROCESS_H
#define VIEWPROCESS_H

#include <QObject>
#include <QTableView>

class QDelegateCombox;
class dbManager;

// Shows one table branch on the shared table view: builds the branch's model
// over the node's manager, its cell delegates and its column sizes. One
// instance per branch is reused for every node of that branch.
class viewProcess : public QObject
{
    Q_OBJECT
public:
    explicit viewProcess(QObject* parent = nullptr);

    void invokeViewHandle(QTableView* pView);
    void setPanelType(int type);
    // The cell editor the view uses for (row, col), when it is a QDelegateCombox.
    QDelegateCombox* getDelegate(int row, int col);

    virtual void initView(dbManager* pManager) = 0;
    virtual void initDelegate() = 0;
    virtual void initCellSize() = 0;

protected:
    // A new model of the branch, parented to the view, over the manager, set
    // as the view's model.
    template <class Model> Model* installModel(dbManager* pManager)
    {
        auto* model = new Model(m_pView);
        model->setManager(pManager);
        setViewModel(model);
        return model;
    }
    void setViewModel(QAbstractItemModel* model);
    // One editor-less delegate for every cell: a read-only table.
    void installReadOnlyDelegate();
    void resizeCellsToContents();
    // Repaints the view when the manager's rows change in place (after an
    // upload, a copy or an undo).
    void repaintOnRefresh(dbManager* pManager);

    QTableView* m_pView = nullptr;
    dbManager* m_pManager = nullptr;
    int m_nPanelType = 0;
};

#endif // VIEWPROCESS_H
