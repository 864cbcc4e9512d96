#ifndef VIEWPROCESS_H
#define VIEWPROCESS_H

#include <QObject>
#include <QPointer>
#include <QTableView>

#include <memory>

class EditAction;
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
    ~viewProcess() override;

    void invokeViewHandle(QTableView* pView);
    void setPanelType(int type);
    // The cell editor the view uses for (row, col), when it is a QDelegateCombox.
    QDelegateCombox* getDelegate(int row, int col);

    virtual void initView(dbManager* pManager) = 0;
    virtual void initDelegate() = 0;
    virtual void initCellSize() = 0;
    // The view shows another node: the process lets go of this one's manager.
    virtual void releaseView();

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
    // The cells one write puts over the selection are one edit action: all
    // stored or none, one message. `manager` holds them in one transaction;
    // none for the tables kept in the settings files.
    void beginCellsEdit(dbManager* manager);
    // Ends it: false when it was refused (the view shows what is stored).
    bool endCellsEdit();
    // Brackets the writes of `delegate` so, without a transaction.
    void bracketFileEdits(QDelegateCombox* delegate);

    QTableView* m_pView = nullptr;
    // The shown node's manager; null once the node is left or freed.
    QPointer<dbManager> m_pManager;
    int m_nPanelType = 0;

private:
    std::unique_ptr<EditAction> m_pCellsEdit;   // the multi-cell write under way
};

#endif // VIEWPROCESS_H
