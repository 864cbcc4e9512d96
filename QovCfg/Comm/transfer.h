#ifndef TRANSFER_H
#define TRANSFER_H

#include "COM/global.h"
#include "Comm/CfgEvent.h"
#include "Comm/CIODevice.h"

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QVariant>

class specManager;

// Runs one download ("To Panel") or upload ("To PC") of a project tree branch
// over the link the main window hands it.
//
// The branch's records become a queue of events (define events for a
// download, requests for an upload), each numbered with the next serial
// number and registered with the number of answers it expects. The head of
// the queue is sent and stays there until all its answers are in; a silent
// panel gets the event twice more, then the run times out. Every answer is
// checked, counted against its serial number and kept; once the queue runs
// empty the answers are handed out in one list.
//
// The answer period starts once the link has written the event. After the
// first answer of an event the rest are waited for as long as answers keep
// coming; three silent periods end the run. On the serial links an answer
// that does not belong to the event in flight (a late answer to an earlier
// send) is dropped, never counted.
class transfer : public QObject
{
    Q_OBJECT
public:
    // Answer timer periods in ms.
    struct Periods {
        int answer = 3000;      // every event
        int serialLog = 4000;   // log requests on the serial panels
        int afterHeart = 120000; // the first event after the heartbeat (panel type 241)
        // A network panel that has not answered for this long is said to be
        // silent (sigPanelSilent), then again at every tick while it stays so.
        int silenceNotice = 5000;
        int silenceTick = 1000;
    };

    explicit transfer(QObject* parent = nullptr);
    ~transfer() override;

    // Takes the link for the next run; resets the engine and its cancel state.
    void setIO(IOPTR io);
    void setPanelInfo(int panelId, int panelType);
    // Builds the events of one branch (a heartbeat first on panel type 241).
    // Nothing is sent yet.
    void setSendData(QList<QVariant> list, eumTreeBranchType type, bool bDownload);
    // False, with "The send Data is invalid!", when nothing is queued.
    bool checkUpdownloadData();
    // The number of answers the queued events expect.
    int getNeededRecvCount() const;
    // The zone numbers of the branch's rows a serial panel does not hold:
    // neither sent by a download nor asked for by an upload.
    QStringList unsentZones(const QList<QVariant>& list, eumTreeBranchType type) const;
    // The serial formulas of a download that are not sent, each as
    // "Formula n: why": a text the family's define would not leave whole on
    // the panel (PanelText::formulaRefusal) is never sent empty or cut.
    QStringList unsentFormulas(const QList<QVariant>& list, eumTreeBranchType type) const;
    int panelType() const { return m_nPanelType; }
    void setCancelState(bool bCancel);
    bool getCancelState() const;
    // A cancel that lets the event on the wire finish: nothing more is sent,
    // and the answers of the event in flight are awaited for one answer
    // period (never the long wait after a heartbeat). True while they are
    // awaited; sigStopped then ends the run in the cancel state. False when
    // nothing was in flight: the run is cancelled at once.
    bool stopAfterCurrent();
    // How long a stopAfterCurrent awaits the answers once the event in
    // flight is out.
    int stopPeriod() const { return collectPeriod(); }
    // Sends the head of the queue.
    bool send();

    // The formula count index of a card info answer for a formula branch
    // (alarm 0, fault 1, action 2, mix 3); -1 for other branches.
    static int getFormulaCountIndex(eumTreeBranchType type);

    // An upload of a VelaN key panel that stops answering part way (a panel
    // that holds fewer keys than are asked for) ends with the keys it
    // answered, the rest not asked for, instead of timing out; none answered
    // is a time-out still. Off by default.
    void setKeepsAnsweredKeys(bool keep) { m_bKeepAnsweredKeys = keep; }
    // The last run ended so, with fewer keys than it asked for.
    bool endedWithAnsweredKeys() const { return m_bEndedWithAnsweredKeys; }

    // Tests shorten the answer timer with this.
    void setPeriods(const Periods& periods) { m_periods = periods; }

    // The queue as built, for inspection.
    QList<EventPtr> sendQueue() const { return m_listSendEvent; }
    // The answers a run had taken when a cancel, a time-out or a refused
    // answer dropped it (none when it ended whole); taken once.
    QList<EventPtr> takeDroppedAnswers();
    int expectedCount(int serial) const { return m_mapRecvCount.value(serial, 0); }

signals:
    void sigSendProcessValues(int value);
    void sigSendAllRecvData(QList<EventPtr> list);
    void sigSendUploadCount(int count);
    void sigSendErrorMsg(const QString& msg);
    // A stopAfterCurrent has ended the run: `answered` when every answer of
    // the event in flight came, false when its period ran out without them
    // (the panel may or may not have taken it).
    void sigStopped(bool answered);
    // A network panel is waited for until it answers or the run is
    // cancelled: while it is silent this tells for how long, in whole
    // seconds, growing; 0 once it answers again or the run ends.
    void sigPanelSilent(int seconds);

public slots:
    void sltRecvEvent(CfgEvent* event, eumCONNECTERROR error);
    void sltRecvEventCount(int nCount);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void initMem();
    void releaseIO();
    void restartTimer(int period);
    void stopTimer();
    // The answer period of the event in flight, and the period in which
    // its further answers are awaited.
    int sendPeriod() const;
    int collectPeriod() const;
    // Passes the event in flight to the link; its answer period starts when
    // the link has written it (a serial link paces its bytes on timers, a
    // Lumo8 handshake waits for the panel; sltWritten says it is out).
    void writeCurrent(int period);
    void startPeriod(int period);
    void sltWritten();
    void timeOut();
    // Ends the run with the keys answered so far (setKeepsAnsweredKeys);
    // false when the run is not such a one.
    bool endWithAnsweredKeys();
    // The silence of a network panel: watched from the run's first write
    // (its search included), restarted by every answer as of when the panel
    // sent it, ended with the run.
    void watchSilence();
    void heardPanel();
    void endSilenceWatch();
    void tickSilence();
    // Ends a stopAfterCurrent.
    void finishStop(bool answered);
    // Before a serial request whose answers name no item, answers still owed
    // to earlier frames on the line are awaited and dropped, so that none is
    // taken for the new request's answer. True while the wait goes on.
    bool waitForOwedAnswers();
    // Ends that wait once the line owes nothing more (at a tick).
    void sendOnceNothingIsOwed();
    // An owed answer came: the wait ends right after it when it settled the
    // line.
    void owedAnswerCame();
    int owedAnswerLimit() const { return 3 * m_periods.answer; }
    // A serial answer that does not belong to the event in flight.
    bool isStale(const CfgEvent* answer) const;
    bool isSerialPanel() const;
    // Numbers the event, queues it and registers the answers it expects.
    // The event's panel id is the target panel's.
    void queueEvent(CfgEvent* event, int expected);
    void insertHeartEvent();
    // Checks an answer's result; a refusal resets the run, sets the cancel
    // state and reports the reason. True when the answer is accepted.
    bool makeErrorString(CfgEvent* event, eumCONNECTERROR error);

    // Download building: one define event per record of the branch.
    void makeDownloadData(QList<QVariant> list, eumTreeBranchType type);
    void makeCardSlotEvent(const QVariant& var);
    void makeZcbCountEvent(const QVariant& var);
    void makeLoopDeviceEvent(const QVariant& var);
    void makeHandkeyEvent(const QVariant& var);
    void makeFormulaExEvents(const QList<QVariant>& list);
    void makeRepeaterEvent(const QVariant& var);
    void makeFormulaEvents(const QList<QVariant>& list, eumTreeBranchType type);
    void makeDevTypeEvent(const QVariant& var, int count);
    void makeSpecEvent(const QVariant& var, int position);
    void makeZoneEvent(const QVariant& var, int zoneCount);
    void makeGroupEvent(const QVariant& var);
    QString specName(int nSpec) const;

    // Upload building: requests, and follow-ups planned from a card info answer.
    void makeUploadData(QList<QVariant> list, eumTreeBranchType type);
    void makeExtSendData(CfgEvent* event);
    void makePagedRequests(const QList<QVariant>& list, eumTreeBranchType type);
    void makePerRowRequests(const QList<QVariant>& list, eumTreeBranchType type);
    void makeZcbRequests(const QList<QVariant>& list);
    void makeZoneRequestsByRow(const QList<QVariant>& list);

    QList<EventPtr> m_listSendEvent;
    QList<EventPtr> m_listRecvEvent;
    QList<EventPtr> m_listDropped;
    QMap<int, int> m_mapRecvCount;
    int m_nPanelId = 0;
    int m_nPanelType = 0;
    IOPTR m_pIO;
    eumTreeBranchType m_type = bran_root;
    QSharedPointer<specManager> m_pSpecManager;
    bool m_bCancel = false;
    EventPtr m_curSendEvent;
    int m_nTimer = 0;
    int m_nReSendTimes = 0;
    bool m_bRecved = true;
    bool m_bHeart = false;
    bool m_bFinished = false;
    // Answers to the event in flight have come; ticks count silent periods.
    bool m_bCollecting = false;
    // Late answers to earlier frames are being awaited before the next write.
    bool m_bAwaitingOwed = false;
    int m_nSilentPeriods = 0;
    // A stopAfterCurrent awaits the answers of the event in flight.
    bool m_bStopping = false;
    int m_nPeriod = 0;
    // The link still writes the event in flight; its period waits for it.
    bool m_bWriting = false;
    int m_nWritingPeriod = 0;
    Periods m_periods;
    QElapsedTimer m_silence;
    qint64 m_nSilenceBefore = 0; // how long the panel was silent when m_silence started
    int m_nSilenceTimer = 0;
    bool m_bSilenceSaid = false;
    bool m_bKeepAnsweredKeys = false;
    bool m_bEndedWithAnsweredKeys = false;
};

#endif // TRANSFER_H
