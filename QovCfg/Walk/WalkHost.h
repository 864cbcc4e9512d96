#ifndef WALKHOST_H
#define WALKHOST_H

#include <QList>
#include <QString>
#include <QVariant>

struct TreeNode;

// What a walk over the project tree needs of the window that shows it: the
// node it acts on and the views of it, the link dialogs, the questions and
// boxes, the progress display and the status line. The walk holds no widget;
// the window answers these.
class WalkHost
{
public:
    enum BoxKind { InformationBox, WarningBox, CriticalBox };

    virtual ~WalkHost() = default;

    // The node the window acts on; an upload that rebuilt it makes the new
    // node current.
    virtual TreeNode* currentNode() const = 0;
    virtual void makeCurrent(TreeNode* node) = 0;
    // Shows the node's table or editor (a walk shows every node it visits).
    virtual void showNode(TreeNode* node) = 0;
    // The rows the user selected, when the table shown is the node's with
    // `rows` rows; empty otherwise.
    virtual QList<int> selectedRows(TreeNode* node, int rows) = 0;
    // The formula type the graphic formula page shows of the node's manager;
    // FormulaType_Unkown when no such page is shown.
    virtual int shownFormulaType(TreeNode* node) = 0;
    // The caption of the node's tree item (empty without one), of the
    // controller item above it (empty for a controller or none), and the node
    // as the user knows it.
    virtual QString treeCaption(TreeNode* node) = 0;
    virtual QString controllerCaption(TreeNode* node) = 0;
    virtual QString nodeCaption(TreeNode* node) = 0;
    // After an upload stored into the node: the node rebuilt from the store
    // (null when it is gone); and the node read again after an undone one.
    virtual TreeNode* rebuiltNode(TreeNode* node) = 0;
    virtual void reloadNode(TreeNode* node) = 0;

    // The link: the panel a zone walk goes to, then the link's address for
    // that family (a host address or a port's settings). False: cancelled.
    virtual bool chooseZonePanel(int* panelId, int* panelType) = 0;
    virtual bool chooseLinkAddress(int panelType, QVariant* address) = 0;

    // The texts question before a download: true for Send.
    virtual bool askSendTexts(const QString& question) = 0;
    // An existing workbook: add the sheets (`replace` false) or replace it;
    // false when the user cancels.
    virtual bool askExportMode(const QString& fileName, bool* replace) = 0;
    virtual void showBox(BoxKind kind, const QString& title, const QString& text) = 0;
    // The status line: how a walk ended.
    virtual void showEndLine(const QString& line) = 0;
    // The window takes no input but the progress display's and the boxes'
    // while a walk holds it.
    virtual void holdInput(bool hold) = 0;

    // The progress display. Its Cancel reaches the walk's sltRecvCanceled; a
    // value equal to the maximum last set is a run's end, which reaches its
    // sltTransFinished.
    virtual void progressStart(int min, int max, const QString& text, bool autoClose) = 0;
    virtual void progressShow(bool raise = false) = 0;
    virtual void progressHide() = 0;
    virtual void progressMaximum(int max) = 0;
    virtual void progressValue(int value) = 0;
    // After Cancel, while the walk waits for the panel to answer the record
    // on the wire: the progress display shows again, saying so in `text`,
    // and its Cancel ends the wait.
    virtual void progressWaiting(const QString& text) { Q_UNUSED(text) }
    // The panel has not answered for `seconds` s and is still waited for:
    // the progress display says so instead of its text; 0 gives its text back.
    virtual void progressSilence(int seconds) { Q_UNUSED(seconds) }
};

#endif // WALKHOST_H
