#ifndef NODEWALK_H
#define NODEWALK_H

#include "COM/global.h"
#include "Comm/CIODevice.h"

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>
#include <QVariant>

#include <functional>

class IOFactory;
class QEventLoop;
class QTimer;
class SendTexts;
class WalkHost;
class transfer;
struct ExportRun;
class XlsxSaveJob;

// What To Panel, To PC and Export do over a node of the project tree: the
// node and its descendants, run by run through the transfer engine or sheet
// by sheet into one workbook, with the tally each ends with in one line
// (done, cancelled or failed, and what). A type dialog's one-shot transfer
// is counted the same way. Whatever must be shown or asked goes through the
// host window.
class NodeWalk : public QObject
{
    Q_OBJECT
public:
    NodeWalk(WalkHost* host, QSharedPointer<transfer> engine, IOFactory& factory, QObject* parent = nullptr);
    ~NodeWalk() override;

    // To Panel (bDownload) or To PC of the node, and its descendants. A node
    // whose read was refused (`unread` says why) is neither sent nor stored
    // over. False when the walk ended before it ran (the read, the link or
    // the texts question); its end line is shown then. Otherwise finishWalk
    // ends it.
    bool runWalk(TreeNode* node, bool bDownload, const QString& unread);
    // Shows the walk's end line, then its notes (with `moreNotes`, what the
    // window's rebuilds could not store) in one box.
    void finishWalk(const QString& moreNotes);
    // How far a compare's run got: read whole; read to the panel's last
    // answer, the panel not answering the rest (a key panel that holds
    // fewer keys), which To PC takes as done; cut short by a cancel, a lost
    // link or a refused answer; or never started, the walk having been cut
    // short before it.
    enum RunRead { ReadWhole, ReadAnswered, ReadCutShort, NotReached };
    // What a compare is handed for every run of the walk, in place of the
    // store: the node, the branch the run reads (a formula type is a run of
    // its own), the project's records the run asks for, the panel's
    // answers, and how far the run got.
    using AnswerSink = std::function<void(TreeNode* node, int branch, const QList<QVariant>& asked,
                                          const QList<EventPtr>& answers, RunRead read)>;
    // Reads the node and its descendants as To PC does, over the same
    // dialogs and runs, and hands the answers to `sink` (a compare cut
    // short hands on every run it did not reach, unread): nothing is stored
    // and no node is rebuilt. The panel is judged before anything is read:
    // a network panel whose first answer names another id, or a serial line
    // on which the first request goes unanswered for one answer period (a
    // serial panel answers only at its own address and in its own family's
    // frames), ends the compare at once. False when it ended before it read
    // (its end line is shown then).
    bool runCompare(TreeNode* node, const QString& unread, const AnswerSink& sink);
    // How the last walk ended: cancelled, or failed with the reason.
    bool walkCancelled() const { return m_bWalkCancelled; }
    QString walkError() const { return m_walkError; }
    // A type dialog's transfer of `list`: it returns without waiting and ends
    // in the engine's slots with its own end line.
    void runDialogTransfer(TreeNode* node, const QList<QVariant>& list, bool bDownload);
    // Export of the node and its descendants into `fileName`: one workbook
    // saved at the end. False when the user cancelled before anything ran.
    bool runExport(TreeNode* node, const QString& fileName);

    // What a walk visits of a node: entries by branch, in ascending branch
    // order, each with its rows of the node's table. A null node is the
    // current node.
    QList<int> getRange(TreeNode* node);
    QMap<int, QList<QVariant>> getTransData(TreeNode* node);
    static QString getTransProgressText(TreeNode* node, bool bDownload, bool bSave);
    // The link to the node's panel, through the host's link dialogs.
    IOPTR getIO(int nPanelType);
    // Runs the node and its descendants on the engine's link.
    void transNodeData(TreeNode* node, bool bDownload);
    void setNodeCancelState(TreeNode* node, bool bCancel);

    // The line the last walk or dialog run ended with.
    QString endLine() const;
    // A walk runs, or waits for a run's answers.
    bool isWalking() const { return m_bWalking; }
    bool isBusy() const { return m_bWalking || m_bWaiting; }

public slots:
    // The progress display's Cancel. A To Panel walk lets the record on the
    // wire finish and counts it when the panel confirms it.
    void sltRecvCanceled();
    // Cancel that awaits nothing (the window closes): a record on the wire
    // is counted as one that may have reached the panel.
    void sltCancelAtOnce();
    // The progress display reached its end.
    void sltTransFinished();
    void sltTransError(const QString& text);
    void sltUploadCount(int count);

signals:
    // A cancel reaches an export's writer.
    void sigCanceled();

private:
    // An event of the run under way, as queued.
    struct QueuedEvent {
        int type;
        int expected; // answers
        QString zone; // a zone define's number; null for other events
    };
    static bool isRecord(const QueuedEvent& event);
    // The run's events that have not had all their answers, in queue order.
    QList<int> unconfirmedEvents() const;

    // Before a download: the stored texts the receiving family would show
    // otherwise (cut, characters it cannot carry) are listed in one question,
    // Send or Cancel; true when there are none or the user chose Send.
    bool confirmSentTexts(TreeNode* node);
    void collectSentTexts(TreeNode* node, bool top, SendTexts* texts);
    bool askSendTexts(const SendTexts& texts);
    // The upload walk of a node with children, in one transaction.
    void uploadBranch(TreeNode* node);
    void walkChildren(TreeNode* node, bool bDownload);
    bool runEntry(TreeNode* node, int branch, const QList<QVariant>& list, bool bDownload);
    void waitForRun();
    void quitWait();
    void connectUpload(TreeNode* node);
    void endRun();
    // Ends the run at once (no record is let finish).
    void cancelNow();
    // The engine has stopped after the record in flight.
    void sltStopped(bool answered);
    // After a zone run cut short by Cancel: what it did not send.
    void noteCancelledZones(bool maybeSent);
    // How many of a run's `records` the panel confirmed when the run was
    // cut short.
    int confirmedRecords(int records) const;
    void noteUnsentZones(const QStringList& numbers, bool bDownload);
    // The keys of a key panel past what the panel holds: not sent, not asked for.
    void noteUnsentKeys(TreeNode* node, bool bDownload);
    // Serial formulas a download does not send (`refused`: "Formula n: why"),
    // beside the `sent` ones.
    void noteUnsentFormulas(TreeNode* node, const QStringList& refused, int sent);
    // The walk was cut short: cancelled, failed or refused.
    bool cutShort() const;
    // A node of a download with nothing of its own to send: the panel keeps
    // what it holds of that kind, which the walk's end says.
    void noteNothingSent(TreeNode* node);
    // A refused upload import: nothing of it is stored, the user is told why.
    void noteRefusedImport(const QString& caption, const QString& why);
    // Starts the end line's counts of a walk or a dialog's run.
    void resetWalkTally(const QString& what, bool bDownload);
    // A walk or a dialog's run is counting its records.
    bool tallying() const { return m_bWalking || m_bDialogRun; }
    // A dialog's run has ended: its end line is shown.
    void endDialogRun();

    // Writes the node and its descendants into the walk's workbook; false
    // when the walk ends early (a cancel).
    bool exportToExcel(TreeNode* node, ExportRun& run);
    // One node's own sheets; a node with nothing to export is passed over.
    bool exportNode(TreeNode* node, ExportRun& run);
    // Saves the walk's workbook and says how the export ended.
    void finishExport(ExportRun& run, const QString& fileName);
    // Runs the save on its own thread while the window shows that it saves
    // and takes Cancel; returns when the save has ended.
    void saveBeside(XlsxSaveJob& job, const QString& file);

    WalkHost* m_host;
    QSharedPointer<transfer> m_pTransfer;
    IOFactory& m_factory;

    // The transfer drive's state.
    bool m_bTransFinished = false;
    bool m_bWaiting = false;
    QEventLoop* m_waitLoop = nullptr;
    // The connections of one upload run, undone when the run ends.
    QList<QMetaObject::Connection> m_runConnections;
    // The run under way: its events as queued, their expected answers, and
    // the answers in so far.
    QList<QueuedEvent> m_runQueue;
    int m_runAnswers = 0;
    // Cancel waits for the answer of the record on the wire.
    bool m_bStopping = false;
    // The run was cancelled while a record was on the wire and its answer
    // did not come: the panel may or may not hold it.
    bool m_bInFlightUnknown = false;

    // Lines for the message at the end of a walk.
    QStringList m_walkNotes;
    // What the running walk did, for its end line.
    bool m_bWalking = false;
    bool m_bDownload = false;
    bool m_bWalkCancelled = false;
    bool m_bWalkFailed = false; // an import of the walk was refused
    QString m_walkError;
    QString m_walkRefusal; // the first refused import's reason
    QString m_walkWhat;    // the chosen node's caption
    int m_walkRecords = 0;
    int m_walkMaybe = 0;        // download: records that may have reached the panel
    int m_walkStored = 0;       // upload runs whose answers were stored
    QStringList m_walkUnsent;   // download: the nodes that had nothing to send
    QStringList m_walkRefused;  // download: the formulas whose text the panel cannot hold whole
    int m_walkKept = 0;         // records uploaded as the project held them
    int m_walkChanged = 0;      // records uploaded with a value the panel changed
    bool m_bLinkFailed = false; // getIO: a link was chosen but did not open
    // A compare runs: answers go to the sink, not to a store.
    AnswerSink m_answerSink;
    bool m_bComparing = false;
    bool m_bSinkFed = false; // the run's answers reached the sink
    int m_runBranch = 0;     // the branch the run under way reads
    QList<QVariant> m_runAsked; // and the project's records it asks for
    // A compare's judgement of the panel before it reads. The first answer
    // reaches judgeAnswer before the engine takes it (its id is noted);
    // on a serial line the probe runs one answer period from the first
    // request's write and ends the compare when nothing has answered.
    void judgeAnswer(CfgEvent* event, eumCONNECTERROR error);
    void startProbe();
    void sltProbeExpired();
    QString otherPanelWords() const;
    QString noPanelWords() const;
    bool m_bPanelHeard = false;   // an answer of this compare was accepted
    bool m_bPanelRefused = false; // it ended before anything was read
    int m_answeredId = -1;        // the panel id the first answer named
    int m_judgedId = 0;           // the node's panel, as the walk asks it
    int m_judgedType = 0;
    QString m_judgedNode;         // the node and its controller, as the user knows them
    QString m_judgedController;
    QString m_linkName;           // the port or the host address chosen
    CIODevice* m_probeLink = nullptr;
    bool m_bProbeArmed = false;   // the probe starts when the link has written
    QTimer* m_probe = nullptr;
    // A type dialog's own run is under way (it ends in a slot, not in a walk).
    bool m_bDialogRun = false;
    int m_dialogRecords = 0; // the records the dialog's download sends
};

#endif // NODEWALK_H
