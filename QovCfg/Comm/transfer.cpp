#include "Comm/transfer.h"

#include "COM/CGlobal.h"
#include "COM/DeviceFields.h"
#include "COM/config.h"
#include "COM/KeyPanel.h"
#include "COM/ZoneNumber.h"
#include "Comm/AnswerMatcher.h"
#include "Comm/CardInfoDefineEvent.h"
#include "Comm/DevNameDefineEvent.h"
#include "Comm/FormulaClearEvent.h"
#include "Comm/FormulaDefineEvent.h"
#include "Comm/PanelText.h"
#include "Comm/GroupInfoDefineEvent.h"
#include "Comm/HeartEvent.h"
#include "Comm/LoopInfoDefineEvent.h"
#include "Comm/RepeaterInfoDefineEvent.h"
#include "Comm/RequestCardInfoEvent.h"
#include "Comm/RequestDevNameEvent.h"
#include "Comm/RequestFormulaEvent.h"
#include "Comm/RequestGroupInfoEvent.h"
#include "Comm/RequestLogInfoEvent.h"
#include "Comm/RequestLoopInfoEvent.h"
#include "Comm/RequestRepeaterInfoEvent.h"
#include "Comm/RequestSpecInfoEvent.h"
#include "Comm/RequestZCPKeyEvent.h"
#include "Comm/RequestZCPLedEvent.h"
#include "Comm/RequestZoneInfoEvent.h"
#include "Comm/SpecInfoDefineEvent.h"
#include "Comm/ZCPKeyDefineEvent.h"
#include "Comm/ZCPLedDefineEvent.h"
#include "Comm/ZoneInfoDefineEvent.h"
#include "Manager/FormulaText.h"
#include "Manager/devManager.h"
#include "Manager/specManager.h"
#include "COM/Logger.h"

#include <QDebug>
#include <QTimer>
#include <QTimerEvent>

namespace {

const int PageSize = 10;
// How often the line is looked at while late answers are awaited; an
// answer that arrives ends the wait at once.
const int kOwedAnswerTickMs = 50;
// Counts a card info answer announces are believed up to six digits: a
// larger one would queue requests without end.
const int MaxAnnouncedCount = 999999;
const int MaxLogCount = 100000;

// A record of the given shared pointer type held by a QVariant, or null.
template <typename Ptr>
Ptr recordOf(const QVariant& var)
{
    if (var.userType() != qMetaTypeId<Ptr>())
        return Ptr();
    return var.value<Ptr>();
}

bool holdsCardInfo(const QVariant& var)
{
    return var.userType() == qMetaTypeId<PanelCardInfo>();
}

int pageCount(int n)
{
    return n <= 0 ? 0 : (n + PageSize - 1) / PageSize;
}

// Records on page k of n: ten, except a shorter last page.
int pageSize(int n, int k)
{
    const int rest = n - k * PageSize;
    return rest < PageSize ? rest : PageSize;
}

// The fields keys and LEDs share.
void fillHandkeyFields(ZCPItemDefineEvent* event, const HandKey& key)
{
    event->m_nZCPPanelId = key.zcbId;
    event->m_nKey = key.id;
    event->m_nKeyType = key.keyDefineType;
    event->m_nKeyActionType = key.keyActionType;
    event->m_strZone = key.zone;
    event->m_strEndZone = key.endZone;
    event->m_nDevNum = key.devNum.toInt(nullptr, 10);
    event->m_nDevType = key.devType;
}

int boundedCount(int n, int max)
{
    return n < 0 ? 0 : (n > max ? max : n);
}

// A text read as a decimal integer; 0 when it is none.
int decimal(const QString& text)
{
    return text.toInt(nullptr, 10);
}

FormulaType formulaTypeOf(eumTreeBranchType type)
{
    switch (type) {
    case bran_formula_alarm: return FormulaType_Alarm;
    case bran_formula_fault: return FormulaType_Fault;
    case bran_formula_action: return FormulaType_Action;
    case bran_formula_mix: return FormulaType_Mix;
    default: return FormulaType_Unkown;
    }
}

} // namespace

transfer::transfer(QObject* parent) : QObject(parent)
{
    initMem();
}

transfer::~transfer()
{
    stopTimer();
    m_pIO.reset();
}

void transfer::setIO(IOPTR io)
{
    if (m_pIO)
        disconnect(m_pIO.data(), nullptr, this, nullptr);
    initMem();
    m_pIO = io;
    m_bCancel = false;
    if (!m_pIO)
        return;
    connect(m_pIO.data(), &CIODevice::sendCfgEvent, this, &transfer::sltRecvEvent,
            Qt::UniqueConnection);
    connect(m_pIO.data(), &CIODevice::sendCfgEventCount, this, &transfer::sltRecvEventCount,
            Qt::UniqueConnection);
    connect(m_pIO.data(), &CIODevice::sigWritten, this, &transfer::sltWritten, Qt::UniqueConnection);
}

void transfer::setPanelInfo(int panelId, int panelType)
{
    m_nPanelId = panelId;
    m_nPanelType = panelType;
    if (m_pIO) {
        m_pIO->setPanelId(panelId);
        m_pIO->setPanelType(panelType);
    }
}

void transfer::setSendData(QList<QVariant> list, eumTreeBranchType type, bool bDownload)
{
    m_type = type;
    m_listDropped.clear();
    m_bEndedWithAnsweredKeys = false;
    if (m_nPanelType == Lumox_LPCB)
        insertHeartEvent();
    if (bDownload)
        makeDownloadData(list, type);
    else
        makeUploadData(list, type);
}

bool transfer::checkUpdownloadData()
{
    if (!m_listSendEvent.isEmpty())
        return true;
    emit sigSendErrorMsg(tr("The send Data is invalid!"));
    return false;
}

int transfer::getNeededRecvCount() const
{
    int sum = 0;
    for (int count : m_mapRecvCount)
        sum += count;
    return sum;
}

void transfer::setCancelState(bool bCancel)
{
    if (bCancel)
        initMem();
    m_bCancel = bCancel;
}

bool transfer::getCancelState() const
{
    return m_bCancel;
}

bool transfer::stopAfterCurrent()
{
    if (m_bStopping)
        return true;
    // In flight: the head has been handed to the link (it may still be
    // writing it) and not all its answers are in.
    const bool inFlight = !m_bCancel && !m_bFinished && !m_bAwaitingOwed && m_curSendEvent
        && !m_listSendEvent.isEmpty() && m_listSendEvent.first() == m_curSendEvent
        && m_curSendEvent->type() != CfgEvent::Heart;
    if (!inFlight) {
        setCancelState(true);
        return false;
    }
    m_bStopping = true;
    // One answer period from now; while the link still writes, writeCurrent
    // starts it once the frame is out.
    if (m_nTimer != 0) {
        m_nPeriod = collectPeriod();
        restartTimer(m_nPeriod);
    }
    return true;
}

void transfer::finishStop(bool answered)
{
    stopTimer();
    m_nReSendTimes = 0;
    initMem();
    m_bCancel = true;
    emit sigStopped(answered);
}

bool transfer::send()
{
    m_bRecved = false;
    m_bFinished = false;
    m_bCollecting = false;
    m_nSilentPeriods = 0;
    if (m_listSendEvent.isEmpty() || m_bCancel || !m_pIO) {
        if (!m_listSendEvent.isEmpty() && !m_bCancel)
            m_curSendEvent = m_listSendEvent.first();
        if (m_nTimer == 0) {
            m_nPeriod = m_periods.answer;
            m_nTimer = startTimer(m_nPeriod);
        }
        return true;
    }
    m_curSendEvent = m_listSendEvent.first();
    if (waitForOwedAnswers())
        return true;
    const int period = sendPeriod();
    if (m_nPanelType == Lumox_LPCB && m_bHeart)
        qDebug() << "---------------120s";
    // Keep the event alive while the link works: a receiver may reset us.
    const EventPtr current = m_curSendEvent;
    writeCurrent(period);
    if (m_curSendEvent == current && !m_bCancel)
        watchSilence();
    if (current->type() == CfgEvent::Heart) {
        // The search verdict of the link answers a heartbeat; it is never resent.
        m_bRecved = true;
        m_bHeart = true;
    } else {
        m_bHeart = false;
    }
    return true;
}

bool transfer::waitForOwedAnswers()
{
    m_bAwaitingOwed = false;
    if (!isSerialPanel() || !m_pIO || AnswerMatcher::namesItem(m_curSendEvent->type()))
        return false;
    if (m_pIO->owedAnswersFor(owedAnswerLimit()) <= 0) {
        m_pIO->forgetOwedAnswers(); // what was owed is too late to come now
        return false;
    }
    qDebug() << "transfer::send=====waiting for late answers before" << m_curSendEvent->toString();
    m_bAwaitingOwed = true;
    restartTimer(kOwedAnswerTickMs);
    return true;
}

void transfer::sendOnceNothingIsOwed()
{
    if (m_pIO && m_pIO->owedAnswersFor(owedAnswerLimit()) > 0)
        return;
    stopTimer();
    send();
}

void transfer::owedAnswerCame()
{
    // The request goes out once the link has handed on every answer of the
    // frame that settled the line: one of them must not be taken for the
    // request's own answer.
    if (m_pIO && m_pIO->owedAnswersFor(owedAnswerLimit()) <= 0)
        restartTimer(0);
}

int transfer::sendPeriod() const
{
    // The panel prepares itself after the heartbeat: give it time.
    if (m_nPanelType == Lumox_LPCB && m_bHeart)
        return m_periods.afterHeart;
    return collectPeriod();
}

int transfer::collectPeriod() const
{
    if (m_curSendEvent && m_curSendEvent->type() == CfgEvent::RequestLogInfo && isSerialPanel())
        return m_periods.serialLog;
    return m_periods.answer;
}

void transfer::writeCurrent(int period)
{
    // No tick while the link writes: a serial frame goes out over a second
    // or more, a Lumo8 handshake waits for the panel, and an answer period
    // that ran meanwhile would resend an event whose answer is still to come.
    stopTimer();
    m_bWriting = false;
    const IOPTR io = m_pIO;
    const EventPtr current = m_curSendEvent;
    if (io && current)
        io->sendEventToPanel(current.data());
    if (m_curSendEvent != current || m_bCancel)
        return; // the run moved on while the link wrote
    if (io && io->isWriting()) {
        // The period starts once the link says the event is out.
        m_bWriting = true;
        m_nWritingPeriod = period;
        return;
    }
    startPeriod(period);
}

void transfer::startPeriod(int period)
{
    if (m_bStopping)
        period = collectPeriod();
    m_nPeriod = period;
    restartTimer(period);
}

void transfer::sltWritten()
{
    if (!m_bWriting || (m_pIO && m_pIO->isWriting()))
        return;
    m_bWriting = false;
    // An answer that came while the event went out has started a period.
    if (m_bCancel || m_bFinished || m_nTimer != 0)
        return;
    startPeriod(m_nWritingPeriod);
}

int transfer::getFormulaCountIndex(eumTreeBranchType type)
{
    switch (type) {
    case bran_formula_alarm: return 0;
    case bran_formula_fault: return 1;
    case bran_formula_action: return 2;
    case bran_formula_mix: return 3;
    default: return -1;
    }
}

void transfer::timerEvent(QTimerEvent* event)
{
    if (m_nSilenceTimer != 0 && event->timerId() == m_nSilenceTimer) {
        tickSilence();
        return;
    }
    if (m_nTimer == 0 || event->timerId() != m_nTimer)
        return;
    if (m_bAwaitingOwed) {
        sendOnceNothingIsOwed();
        return;
    }
    if (m_bStopping) {
        // The event in flight had its period: it is not sent again.
        finishStop(false);
        return;
    }
    if (m_bCollecting) {
        // Answers of the event came and then stopped: a lost answer is
        // never resent, so the run ends after three silent periods.
        ++m_nSilentPeriods;
        qDebug() << "transfer::timerEvent======silent period" << m_nSilentPeriods << 3;
        if (m_nSilentPeriods >= 3)
            timeOut();
        return;
    }
    if (m_bRecved) {
        qDebug() << "transfer::timerEvent======m_bRecved";
        m_nReSendTimes = 0;
        return;
    }
    qDebug() << "transfer::timerEvent======!m_bRecved";
    if (m_nReSendTimes < 2) {
        qDebug() << "reSend" << m_nReSendTimes << 2;
        ++m_nReSendTimes;
        writeCurrent(m_nPeriod);
        return;
    }
    if (endWithAnsweredKeys())
        return;
    qDebug() << "Time Out!";
    if (m_nPanelType == Lumox_LPCB)
        return; // the network panel is waited for until it answers or the user cancels
    timeOut();
}

void transfer::watchSilence()
{
    if (m_nPanelType != Lumox_LPCB)
        return;
    // The run's first write starts the watch; from then on only what the
    // panel sends restarts it, so a search that outlasts the panel's last
    // answer counts in the silence.
    if (!m_silence.isValid()) {
        m_silence.start();
        m_nSilenceBefore = 0;
    }
    if (m_nSilenceTimer == 0)
        m_nSilenceTimer = startTimer(m_periods.silenceTick);
}

void transfer::heardPanel()
{
    // A search verdict is delivered as its window ends: the silence runs
    // from the panel's own answer in it.
    const qint64 age = m_pIO ? m_pIO->answerAge() : 0;
    if (m_silence.isValid()) {
        m_silence.restart();
        m_nSilenceBefore = age;
    }
    if (m_bSilenceSaid && age < m_periods.silenceNotice) {
        m_bSilenceSaid = false;
        emit sigPanelSilent(0);
    }
}

void transfer::endSilenceWatch()
{
    if (m_nSilenceTimer != 0)
        killTimer(m_nSilenceTimer);
    m_nSilenceTimer = 0;
    m_silence.invalidate();
    if (m_bSilenceSaid) {
        m_bSilenceSaid = false;
        emit sigPanelSilent(0);
    }
}

void transfer::tickSilence()
{
    // Nothing is awaited between a run's end and the next event.
    if (!m_silence.isValid() || m_bCancel || m_bFinished || !m_curSendEvent)
        return;
    const qint64 silent = m_silence.elapsed() + m_nSilenceBefore;
    if (silent < m_periods.silenceNotice)
        return;
    m_bSilenceSaid = true;
    emit sigPanelSilent(int(qMax<qint64>(1, silent / 1000)));
}

void transfer::timeOut()
{
    stopTimer();
    m_nReSendTimes = 0;
    // The run is over: the caller waits for the end or the cancel state.
    initMem();
    m_bCancel = true;
    emit sigSendErrorMsg(tr("Communication time out!"));
}

bool transfer::endWithAnsweredKeys()
{
    if (!m_bKeepAnsweredKeys || m_nPanelType != CONTROLLER_VelaN || !m_curSendEvent
        || m_curSendEvent->type() != CfgEvent::RequestZCPKeyInfo || m_listRecvEvent.isEmpty())
        return false;
    qDebug() << "transfer: key" << static_cast<RequestZCPKeyEvent*>(m_curSendEvent.data())->m_nStartKey
             << "not answered; the run ends with the keys answered";
    stopTimer();
    m_nReSendTimes = 0;
    m_listSendEvent.clear();
    m_mapRecvCount.clear();
    // A late answer finds no event in flight and is dropped.
    m_curSendEvent.reset();
    m_bFinished = true;
    m_bCollecting = false;
    m_bEndedWithAnsweredKeys = true;
    endSilenceWatch();
    const QList<EventPtr> all = m_listRecvEvent;
    m_listRecvEvent.clear();
    emit sigSendAllRecvData(all);
    return true;
}

bool transfer::isStale(const CfgEvent* answer) const
{
    if (m_bAwaitingOwed)
        return true; // nothing has been asked yet
    if (isSerialPanel())
        return !m_curSendEvent || !AnswerMatcher::belongsTo(m_curSendEvent.data(), answer);
    return !m_mapRecvCount.contains(answer->m_nSerialId);
}

void transfer::sltRecvEvent(CfgEvent* event, eumCONNECTERROR error)
{
    QScopedPointer<CfgEvent> answer(event);
    if (m_bCancel) {
        stopTimer();
        m_nReSendTimes = 0;
        return;
    }
    if (answer && isStale(answer.data())) {
        // A late answer to an earlier send, or one of another run: neither
        // counted nor taken as a sign of life.
        qDebug() << "transfer::sltRecvEvent=====stale answer dropped:" << answer->toString();
        if (m_bAwaitingOwed)
            owedAnswerCame();
        return;
    }
    stopTimer();
    m_nReSendTimes = 0;
    heardPanel();
    if (!makeErrorString(event, error))
        return;
    if (!answer)
        return; // nothing to count
    if (isSerialPanel()) {
        // Serial answers carry no serial number of their own.
        answer->m_nSerialId = m_curSendEvent->m_nSerialId;
    }
    const int serial = answer->m_nSerialId;
    if (!m_mapRecvCount.contains(serial))
        return;
    // Follow-ups only from the answer that counts against the head, so a
    // repeated card info answer does not plan them twice.
    if (!m_listSendEvent.isEmpty() && m_listSendEvent.first()->m_nSerialId == serial)
        makeExtSendData(answer.data());

    m_bRecved = true;
    m_listRecvEvent.append(EventPtr(answer.take()));
    emit sigSendProcessValues(m_listRecvEvent.size());
    if (m_bCancel || !m_mapRecvCount.contains(serial))
        return; // a receiver ended the run

    int& remaining = m_mapRecvCount[serial];
    --remaining;
    if (remaining > 0) {
        // More answers of this event to come: each one starts a new period.
        m_bCollecting = true;
        m_nSilentPeriods = 0;
        m_nPeriod = collectPeriod();
        restartTimer(m_nPeriod);
        return;
    }
    m_mapRecvCount.remove(serial);
    if (!m_listSendEvent.isEmpty())
        m_listSendEvent.removeFirst();
    if (m_bStopping) {
        finishStop(true);
        return;
    }
    if (!m_listSendEvent.isEmpty()) {
        qCDebug(defaultLog) << "============send next===========";
        send();
        return;
    }
    m_bFinished = true;
    m_bCollecting = false;
    const QList<EventPtr> all = m_listRecvEvent;
    m_listRecvEvent.clear();
    emit sigSendAllRecvData(all);
}

void transfer::sltRecvEventCount(int nCount)
{
    if (!m_curSendEvent || m_curSendEvent->type() != CfgEvent::RequestLogInfo)
        return;
    if (m_listSendEvent.size() != 1)
        return;
    const int serial = m_curSendEvent->m_nSerialId;
    if (m_mapRecvCount.contains(serial))
        m_mapRecvCount[serial] = nCount;
}

bool transfer::makeErrorString(CfgEvent* event, eumCONNECTERROR error)
{
    const int selected = m_nPanelId;
    QString msg;
    switch (error) {
    case CE_SUCCESS:
        if (!event || selected == 0 || event->m_nPanelId == selected
            || CGlobal::instance()->getNetMode())
            return true;
        msg = tr("Panel id is %1, def selected id is %2").arg(event->m_nPanelId).arg(selected);
        break;
    case CE_NOTINMAINTAIN:
        msg = tr("Panel not in maintain mode");
        break;
    case CE_NOTONE:
        msg = selected != 0 ? tr("PanelId:%1 not connected").arg(selected)
                            : tr("No panel connected");
        break;
    case CE_ExistFail:
        msg = tr("The Target Panel is not Exist");
        break;
    default:
        return true;
    }
    initMem();
    m_bCancel = true;
    emit sigSendErrorMsg(msg);
    return false;
}

QList<EventPtr> transfer::takeDroppedAnswers()
{
    QList<EventPtr> dropped;
    dropped.swap(m_listDropped);
    return dropped;
}

void transfer::initMem()
{
    if (!m_listRecvEvent.isEmpty())
        m_listDropped = m_listRecvEvent;
    m_listSendEvent.clear();
    m_mapRecvCount.clear();
    m_listRecvEvent.clear();
    m_nPanelId = 0;
    releaseIO();
    m_curSendEvent.reset();
    m_type = bran_root;
    m_bCancel = false;
    m_bFinished = false;
    m_bHeart = false;
    m_bRecved = true;
    m_bCollecting = false;
    m_nSilentPeriods = 0;
    m_bStopping = false;
    m_bWriting = false;
    if (m_bAwaitingOwed)
        stopTimer();
    m_bAwaitingOwed = false;
    endSilenceWatch();
}

void transfer::releaseIO()
{
    if (!m_pIO)
        return;
    // The reset may run inside the link's own answer signal: the link must
    // outlive that signal, so the reference goes from the event loop.
    // A released link answers no more into this engine (a link the factory
    // keeps may be handed to the next run).
    disconnect(m_pIO.data(), nullptr, this, nullptr);
    IOPTR old;
    old.swap(m_pIO);
    QTimer::singleShot(0, this, [old]() {});
}

void transfer::restartTimer(int period)
{
    stopTimer();
    m_nTimer = startTimer(period);
}

void transfer::stopTimer()
{
    if (m_nTimer != 0)
        killTimer(m_nTimer);
    m_nTimer = 0;
}

bool transfer::isSerialPanel() const
{
    return m_nPanelType == CONTROLLER_VelaN || m_nPanelType == CONTROLLER_Lumo8;
}

void transfer::queueEvent(CfgEvent* event, int expected)
{
    event->m_nPanelId = m_nPanelId;
    event->m_nSerialId = CGlobal::instance()->getSerialNo() % 1000000;
    m_listSendEvent.append(EventPtr(event));
    m_mapRecvCount[event->m_nSerialId] = expected;
}

void transfer::insertHeartEvent()
{
    HeartEvent* heart = new HeartEvent;
    heart->m_nVersion = 0;
    heart->m_nStatus = 0;
    queueEvent(heart, 1);
}

// ---------------------------------------------------------------------------
// Download building

void transfer::makeDownloadData(QList<QVariant> list, eumTreeBranchType type)
{
    switch (type) {
    case bran_loops:
        for (const QVariant& var : list)
            makeCardSlotEvent(var);
        break;
    case bran_zcbs:
        for (const QVariant& var : list)
            makeZcbCountEvent(var);
        break;
    case bran_loop:
        // The model table of the project open now.
        m_pSpecManager.reset(new specManager);
        m_pSpecManager->initData(0, 0);
        for (const QVariant& var : list)
            makeLoopDeviceEvent(var);
        break;
    case bran_zcb:
        for (const QVariant& var : list)
            makeHandkeyEvent(var);
        break;
    case bran_formula:
        makeFormulaExEvents(list);
        break;
    case bran_repeater:
        for (const QVariant& var : list)
            makeRepeaterEvent(var);
        break;
    case bran_formula_alarm:
    case bran_formula_fault:
    case bran_formula_action:
    case bran_formula_mix:
        makeFormulaEvents(list, type);
        break;
    case bran_devtype:
        for (const QVariant& var : list)
            makeDevTypeEvent(var, list.size());
        break;
    case bran_spec:
        for (int i = 0; i < list.size(); ++i)
            makeSpecEvent(list.at(i), i + 1);
        break;
    case bran_zone: {
        const int zoneCount = config::instance()->getSysSetXmlInfo().nMaxZone;
        for (const QVariant& var : list)
            makeZoneEvent(var, zoneCount);
        break;
    }
    case bran_group:
        for (const QVariant& var : list)
            makeGroupEvent(var);
        break;
    default:
        break; // root, panel and log send nothing
    }
}

void transfer::makeCardSlotEvent(const QVariant& var)
{
    if (!holdsCardInfo(var))
        return;
    const PanelCardInfo info = var.value<PanelCardInfo>();
    CardInfoDefineEvent* event = new CardInfoDefineEvent;
    for (int i = 0; i < 5; ++i) {
        const CardInfo& card = info.cardInfo[i];
        int slot = card.nCardType;
        if (card.nCardType == LoopCard && card.nCardSubType == Single_Loop)
            slot = 106; // a single loop card travels as 106
        event->m_nSlot[i] = slot;
    }
    event->m_nZcbCount = -1;
    queueEvent(event, 1);
}

void transfer::makeZcbCountEvent(const QVariant& var)
{
    if (!holdsCardInfo(var))
        return;
    const PanelCardInfo info = var.value<PanelCardInfo>();
    CardInfoDefineEvent* event = new CardInfoDefineEvent;
    for (int i = 0; i < 5; ++i)
        event->m_nSlot[i] = Skip;
    event->m_nZcbCount = info.nZcbCount;
    queueEvent(event, 1);
}

void transfer::makeLoopDeviceEvent(const QVariant& var)
{
    const DevInfoPtr dev = recordOf<DevInfoPtr>(var);
    if (!dev)
        return;
    LoopInfoDefineEvent* event = new LoopInfoDefineEvent;
    queueEvent(event, 1);
    event->m_nPanelId = dev->nPanelId;
    event->m_nLoopId = dev->nLoopId;
    event->m_nOneCode = dev->nOneCode;
    event->m_strDevCode = dev->strZoneNo.rightJustified(6, QLatin1Char('0'))
                          + QString::number(dev->nZoneLocalNo).rightJustified(3, QLatin1Char('0'));
    event->m_nDevType = dev->nDeviceType;
    event->m_strNote = dev->strDescription;
    event->m_nProperty[0] = DeviceFields::sensitivityToPanel(m_nPanelType, dev->strProperty1);
    event->m_nProperty[1] = DeviceFields::dayNightToPanel(dev->nDeviceType, dev->nDayNight);
    event->m_nProperty[2] = decimal(dev->strProperty3);
    event->m_nProperty[3] = devManager::packPropertys(dev, m_nPanelType);
    event->m_nProperty[4] = 0;
    event->m_nIsOnline = dev->nIsOnline;
    event->m_strSpec = specName(dev->nSpec);
}

QString transfer::specName(int nSpec) const
{
    if (!m_pSpecManager)
        return QString();
    const SpecPtr spec = recordOf<SpecPtr>(m_pSpecManager->m_mapData.value(QString::number(nSpec)));
    return spec ? spec->name : QString();
}

void transfer::makeHandkeyEvent(const QVariant& var)
{
    const HKPtr key = recordOf<HKPtr>(var);
    if (!key)
        return;
    if (key->type == KEY) {
        ZCPKeyDefineEvent* event = new ZCPKeyDefineEvent;
        // A VelaN key goes as its editor shows it: a field its function does
        // not show (a zone key's device number) carries nothing.
        fillHandkeyFields(event, m_nPanelType == CONTROLLER_VelaN ? KeyPanel::velaNShown(*key) : *key);
        queueEvent(event, 1);
        return;
    }
    if (m_nPanelType == CONTROLLER_VelaN)
        return; // the VelaN key panels have no LEDs to define
    ZCPLedDefineEvent* event = new ZCPLedDefineEvent;
    fillHandkeyFields(event, *key);
    event->m_nLightColor = key->color;
    queueEvent(event, 1);
}

void transfer::makeFormulaExEvents(const QList<QVariant>& list)
{
    QList<FormulaExPtr> formulas;
    for (const QVariant& var : list) {
        const FormulaExPtr formula = recordOf<FormulaExPtr>(var);
        // A text the define would send empty or cut stays in the project
        // (unsentFormulas names it).
        if (formula && PanelText::formulaRefusal(m_nPanelType, formula->content).isEmpty())
            formulas.append(formula);
    }
    if (formulas.isEmpty())
        return;
    const int count = formulas.size();
    qDebug() << "download formula count======1:" << count;
    FormulaDefineEvent* opening = new FormulaDefineEvent;
    opening->m_nId = formulas.first()->nId;
    opening->m_nCount = count;
    queueEvent(opening, 1);
    for (int i = 0; i < count; ++i) {
        FormulaDefineEvent* event = new FormulaDefineEvent;
        event->m_nId = formulas.at(i)->nId;
        event->m_nType = i == 0 ? 1 : 3;
        event->m_nLevel = 0;
        event->m_strContend = formulas.at(i)->content;
        event->m_nCount = count;
        event->m_nCurID = i;
        queueEvent(event, 1);
    }
}

void transfer::makeRepeaterEvent(const QVariant& var)
{
    const RepeaterInfoPtr repeater = recordOf<RepeaterInfoPtr>(var);
    if (!repeater)
        return;
    RepeaterInfoDefineEvent* event = new RepeaterInfoDefineEvent;
    event->m_nRepeaterPanelId = m_nPanelId;
    event->m_nKey = repeater->nOneCode;
    // Zone text as stored, the local number in three digits and a final 0.
    event->m_strDevCode = repeater->strZoneNo
                          + QString::number(repeater->nZoneLocalNo).rightJustified(3, QLatin1Char('0'))
                          + QLatin1Char('0');
    event->m_strNote = repeater->strDescription;
    event->m_nIsOnline = repeater->nIsOnline;
    queueEvent(event, 1);
}

void transfer::makeFormulaEvents(const QList<QVariant>& list, eumTreeBranchType type)
{
    QList<FormulaPtr> formulas;
    for (const QVariant& var : list) {
        const FormulaPtr formula = recordOf<FormulaPtr>(var);
        if (formula)
            formulas.append(formula);
    }
    // The panel clears the formulas of the type first, also for an empty list.
    FormulaClearEvent* clear = new FormulaClearEvent;
    clear->m_nType = formulaTypeOf(type);
    queueEvent(clear, 1);
    const int count = formulas.size();
    for (int i = 0; i < count; ++i) {
        const FormulaPtr& formula = formulas.at(i);
        FormulaDefineEvent* event = new FormulaDefineEvent;
        event->m_nId = formula->nId;
        event->m_nType = formula->type;
        event->m_nLevel = int(formula->linkType) << 8;
        event->m_strContend = FormulaText::content(formula);
        event->m_nCount = count;
        event->m_nCurID = i;
        queueEvent(event, 1);
    }
}

void transfer::makeDevTypeEvent(const QVariant& var, int count)
{
    const DevTypePtr devType = recordOf<DevTypePtr>(var);
    if (!devType)
        return;
    DevNameDefineEvent* event = new DevNameDefineEvent;
    event->m_nId = devType->id;
    event->m_nCount = count;
    event->m_nCurID = 0;
    event->m_strName = devType->strName;
    event->m_strEventType = QString::number(devType->uchEventType);
    event->m_strPic = devType->strPicture;
    queueEvent(event, 1);
}

void transfer::makeSpecEvent(const QVariant& var, int position)
{
    const SpecPtr spec = recordOf<SpecPtr>(var);
    if (!spec)
        return;
    SpecInfoDefineEvent* event = new SpecInfoDefineEvent;
    event->m_nId = position;
    event->m_strErp = spec->erp;
    event->m_strName = spec->name;
    event->m_strDefault = spec->defaultDevType;
    event->m_listDevType = spec->listDevType;
    event->m_listInsert = spec->listDevTypeCanInsert;
    queueEvent(event, 1);
}

// The number a serial panel files the zone under; 0 when the family holds
// no such zone.
static int serialZoneNumber(int panelType, const ZoneInfoPtr& zone)
{
    return ZoneNumber::heldBy(panelType, zone->strZoneId) ? decimal(zone->strZoneId) : 0;
}

QStringList transfer::unsentZones(const QList<QVariant>& list, eumTreeBranchType type) const
{
    QStringList unsent;
    if (type != bran_zone || !isSerialPanel())
        return unsent;
    for (const QVariant& var : list) {
        const ZoneInfoPtr zone = recordOf<ZoneInfoPtr>(var);
        if (zone && serialZoneNumber(m_nPanelType, zone) == 0)
            unsent << zone->strZoneId;
    }
    return unsent;
}

QStringList transfer::unsentFormulas(const QList<QVariant>& list, eumTreeBranchType type) const
{
    QStringList unsent;
    if (type != bran_formula)
        return unsent;
    for (const QVariant& var : list) {
        const FormulaExPtr formula = recordOf<FormulaExPtr>(var);
        const QString why = formula ? PanelText::formulaRefusal(m_nPanelType, formula->content) : QString();
        if (!why.isEmpty())
            unsent << tr("Formula %1: %2").arg(formula->nId).arg(why);
    }
    return unsent;
}

void transfer::makeZoneEvent(const QVariant& var, int zoneCount)
{
    const ZoneInfoPtr zone = recordOf<ZoneInfoPtr>(var);
    if (!zone)
        return;
    // A serial panel files a zone under its number, and holds only its
    // family's numbers; a network panel's text carries the id and the code.
    const int zoneId = isSerialPanel() ? serialZoneNumber(m_nPanelType, zone) : zone->nId;
    if (zoneId == 0)
        return;
    ZoneInfoDefineEvent* event = new ZoneInfoDefineEvent;
    event->m_nZone = zoneId;
    event->m_strZoneCode = zone->strZoneId;
    event->m_nZoneCount = zoneCount;
    event->m_strZoneNote = zone->strDescription;
    for (int i = 0; i < 4; ++i)
        event->m_nProperty[i] = zone->nProperty[i];
    event->m_nWalkTest = zone->nWalkTest;
    event->m_nControllerId = 0;
    queueEvent(event, 1);
}

void transfer::makeGroupEvent(const QVariant& var)
{
    const GroupPtr group = recordOf<GroupPtr>(var);
    if (!group)
        return;
    GroupInfoDefineEvent* event = new GroupInfoDefineEvent;
    event->m_nCurPanelID = group->panelId;
    event->m_nCount = 250;
    event->m_arrayGroup = group->data;
    queueEvent(event, 1);
}

// ---------------------------------------------------------------------------
// Upload building

void transfer::makeUploadData(QList<QVariant> list, eumTreeBranchType type)
{
    const int rows = list.size();
    switch (type) {
    case bran_loops:
    case bran_zcbs:
        for (int k = 0; k < pageCount(rows); ++k)
            queueEvent(new RequestCardInfoEvent, 1);
        emit sigSendUploadCount(rows + 1);
        break;
    case bran_loop:
    case bran_repeater:
    case bran_devtype:
        if (isSerialPanel())
            makePerRowRequests(list, type);
        else
            makePagedRequests(list, type);
        emit sigSendUploadCount(rows + 1);
        break;
    case bran_spec:
        makePagedRequests(list, type);
        emit sigSendUploadCount(rows + 1);
        break;
    case bran_zcb:
        makeZcbRequests(list);
        break;
    case bran_formula:
    case bran_formula_alarm:
    case bran_formula_fault:
    case bran_formula_action:
    case bran_formula_mix:
        queueEvent(new RequestCardInfoEvent, 1);
        break;
    case bran_zone:
        if (isSerialPanel())
            makeZoneRequestsByRow(list);
        else
            queueEvent(new RequestCardInfoEvent, 1);
        break;
    case bran_log:
        if (isSerialPanel()) {
            const int pages = m_nPanelType == CONTROLLER_VelaN ? 50 : 205;
            for (int k = 0; k < pages; ++k) {
                RequestLogInfoEvent* request = new RequestLogInfoEvent;
                request->m_nStartId = 1 + PageSize * k;
                request->m_nCount = PageSize;
                queueEvent(request, PageSize);
            }
            emit sigSendUploadCount(pages * PageSize + 1);
        } else {
            queueEvent(new RequestCardInfoEvent, 1);
        }
        break;
    case bran_group: {
        RequestGroupInfoEvent* request = new RequestGroupInfoEvent;
        request->m_nStartPanelId = 1;
        request->m_nCount = 250;
        queueEvent(request, 250);
        emit sigSendUploadCount(251);
        break;
    }
    default:
        break; // root and panel ask for nothing
    }
}

void transfer::makePerRowRequests(const QList<QVariant>& list, eumTreeBranchType type)
{
    for (const QVariant& var : list) {
        if (type == bran_loop) {
            const DevInfoPtr dev = recordOf<DevInfoPtr>(var);
            if (!dev)
                continue;
            RequestLoopInfoEvent* request = new RequestLoopInfoEvent;
            queueEvent(request, 1);
            request->m_nPanelId = dev->nPanelId;
            request->m_nLoopId = dev->nLoopId;
            request->m_nStartOneCode = dev->nOneCode;
            request->m_nCount = 1;
        } else if (type == bran_repeater) {
            const RepeaterInfoPtr repeater = recordOf<RepeaterInfoPtr>(var);
            if (!repeater)
                continue;
            RequestRepeaterInfoEvent* request = new RequestRepeaterInfoEvent;
            request->m_nRepeaterPanelId = m_nPanelId;
            request->m_nStartKey = repeater->nOneCode;
            request->m_nCount = 1;
            queueEvent(request, 1);
        } else if (type == bran_devtype) {
            const DevTypePtr devType = recordOf<DevTypePtr>(var);
            if (!devType)
                continue;
            RequestDevNameEvent* request = new RequestDevNameEvent;
            request->m_nStartId = devType->id;
            request->m_nCount = 1;
            queueEvent(request, 1);
        }
    }
}

void transfer::makePagedRequests(const QList<QVariant>& list, eumTreeBranchType type)
{
    const int rows = list.size();
    for (int k = 0; k < pageCount(rows); ++k) {
        const QVariant& first = list.at(PageSize * k);
        const int count = pageSize(rows, k);
        if (type == bran_loop) {
            const DevInfoPtr dev = recordOf<DevInfoPtr>(first);
            if (!dev)
                continue;
            RequestLoopInfoEvent* request = new RequestLoopInfoEvent;
            queueEvent(request, count);
            request->m_nPanelId = dev->nPanelId;
            request->m_nLoopId = dev->nLoopId;
            request->m_nStartOneCode = dev->nOneCode;
            request->m_nCount = count;
        } else if (type == bran_repeater) {
            const RepeaterInfoPtr repeater = recordOf<RepeaterInfoPtr>(first);
            if (!repeater)
                continue;
            RequestRepeaterInfoEvent* request = new RequestRepeaterInfoEvent;
            request->m_nRepeaterPanelId = m_nPanelId;
            request->m_nStartKey = repeater->nOneCode;
            request->m_nCount = count;
            queueEvent(request, count);
        } else if (type == bran_devtype) {
            const DevTypePtr devType = recordOf<DevTypePtr>(first);
            if (!devType)
                continue;
            RequestDevNameEvent* request = new RequestDevNameEvent;
            request->m_nStartId = devType->id;
            request->m_nCount = count;
            queueEvent(request, count);
        } else if (type == bran_spec) {
            RequestSpecInfoEvent* request = new RequestSpecInfoEvent;
            request->m_nStartId = 1 + PageSize * k;
            request->m_nCount = count;
            queueEvent(request, count);
        }
    }
}

void transfer::makeZcbRequests(const QList<QVariant>& list)
{
    int zcbId = 0;
    for (const QVariant& var : list) {
        const HKPtr key = recordOf<HKPtr>(var);
        if (key) {
            zcbId = key->zcbId;
            break;
        }
    }
    if (m_nPanelType == CONTROLLER_VelaN) {
        // Every key the panel holds, one at a time: the same keys the editor
        // shows and To Panel sends.
        const int keys = KeyPanel::keys(m_nPanelType);
        for (int key = 1; key <= keys; ++key) {
            RequestZCPKeyEvent* request = new RequestZCPKeyEvent;
            request->m_nZCPPanelId = zcbId;
            request->m_nStartKey = key;
            request->m_nCount = 1;
            queueEvent(request, 1);
        }
        emit sigSendUploadCount(keys + 1);
        return;
    }
    for (int start : {1, 11}) {
        RequestZCPKeyEvent* request = new RequestZCPKeyEvent;
        request->m_nZCPPanelId = zcbId;
        request->m_nStartKey = start;
        request->m_nCount = PageSize;
        queueEvent(request, PageSize);
    }
    for (int start : {1, 11, 21, 31}) {
        RequestZCPLedEvent* request = new RequestZCPLedEvent;
        request->m_nZCPPanelId = zcbId;
        request->m_nStartKey = start;
        request->m_nCount = PageSize;
        queueEvent(request, PageSize);
    }
    emit sigSendUploadCount(61);
}

void transfer::makeZoneRequestsByRow(const QList<QVariant>& list)
{
    int skipped = 0;
    for (const QVariant& var : list) {
        const ZoneInfoPtr zone = recordOf<ZoneInfoPtr>(var);
        if (!zone) {
            ++skipped;
            continue;
        }
        // Only the family's zones are asked for: a number past them would
        // address another zone (or none) of the panel.
        const int number = serialZoneNumber(m_nPanelType, zone);
        if (number == 0) {
            ++skipped;
            continue;
        }
        RequestZoneInfoEvent* request = new RequestZoneInfoEvent;
        queueEvent(request, 1);
        request->m_nPanelId = zone->nPanelId;
        request->m_nStartZone = number;
        request->m_nCount = 1;
    }
    emit sigSendUploadCount(list.size() + 1 - skipped);
}

void transfer::makeExtSendData(CfgEvent* event)
{
    if (!event || event->type() != CfgEvent::CardInfoDefine)
        return;
    const CardInfoDefineEvent* card = static_cast<const CardInfoDefineEvent*>(event);
    if (m_nPanelType == Lumox_LPCB) {
        const int index = getFormulaCountIndex(m_type);
        if (index < 0 && m_type != bran_zone && m_type != bran_log)
            return;
        qDebug() << "CardInfo CE Alarm" << card->m_nFormluaCount[0] << "Fault"
                 << card->m_nFormluaCount[1] << "Action" << card->m_nFormluaCount[2] << "Mix"
                 << card->m_nFormluaCount[3] << "zone" << card->m_nZoneCount << "log"
                 << card->m_nLogCount;
        if (index >= 0) {
            const int n = boundedCount(card->m_nFormluaCount[index], MaxAnnouncedCount);
            if (n == 0)
                return;
            RequestFormulaEvent* request = new RequestFormulaEvent;
            request->m_nStartId = 1;
            request->m_nType = formulaTypeOf(m_type);
            request->m_nCount = 0;
            queueEvent(request, n);
            emit sigSendUploadCount(n + 1);
            return;
        }
        const bool zones = m_type == bran_zone;
        const int limit = zones ? MaxAnnouncedCount : MaxLogCount;
        const int n = boundedCount(zones ? card->m_nZoneCount : card->m_nLogCount, limit);
        for (int k = 0; k < pageCount(n); ++k) {
            const int count = pageSize(n, k);
            if (zones) {
                RequestZoneInfoEvent* request = new RequestZoneInfoEvent;
                request->m_nStartZone = 1 + PageSize * k;
                request->m_nCount = count;
                queueEvent(request, count);
            } else {
                RequestLogInfoEvent* request = new RequestLogInfoEvent;
                request->m_nStartId = 1 + PageSize * k;
                request->m_nCount = count;
                queueEvent(request, count);
            }
        }
        emit sigSendUploadCount(n == 0 ? 0 : n + 1);
        return;
    }
    if (m_type != bran_formula)
        return;
    const int n = boundedCount(card->m_nFormluaCount[0], MaxAnnouncedCount);
    qDebug() << "transfer::makeExtSendData=====1:" << n;
    for (int id = 1; id <= n; ++id) {
        RequestFormulaEvent* request = new RequestFormulaEvent;
        request->m_nStartId = id;
        request->m_nType = 0;
        request->m_nCount = 1;
        queueEvent(request, 1);
    }
    emit sigSendUploadCount(n == 0 ? 0 : n + 1);
}
