#include "Walk/NodeWalk.h"

#include "COM/KeyPanel.h"
#include "COM/PanelFamily.h"
#include "COM/ZoneNumber.h"
#include "Comm/IOFactory.h"
#include "Comm/SendTexts.h"
#include "Comm/ZoneInfoDefineEvent.h"
#include "Walk/WalkHost.h"
#include "Comm/transfer.h"
#include "Walk/ExportRun.h"
#include "Excel/XlsxSaveJob.h"
#include "Excel/excelManager.h"
#include "Manager/DbTransaction.h"
#include "Manager/dbManager.h"
#include "Manager/formulaManager.h"
#include "COM/RowOrder.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QSqlDatabase>
#include <QTimer>

#include <algorithm>

namespace {

bool isSerialPanel(int panelType)
{
    return panelType == CONTROLLER_VelaN || panelType == CONTROLLER_Lumo8;
}

// Nodes whose own records the serial panels neither take nor give.
bool sendsNothingItself(const TreeNode* node)
{
    if (isSerialPanel(node->nPanelType) && (node->type == bran_panel || node->type == bran_loops))
        return true;
    return node->type == bran_zcbs && node->nPanelType == CONTROLLER_VelaN;
}

// A reason as a sentence of the end line: the engine's own texts end in
// "!" or nothing.
QString asSentence(const QString& reason)
{
    if (reason.isEmpty() || reason.endsWith(QLatin1Char('.')) || reason.endsWith(QLatin1Char('!'))
        || reason.endsWith(QLatin1Char('?')))
        return reason;
    return reason + QLatin1Char('.');
}

// The host holds the window's input for as long as this lives.
class InputHold
{
public:
    explicit InputHold(WalkHost* host) : m_host(host) { m_host->holdInput(true); }
    ~InputHold() { m_host->holdInput(false); }
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

private:
    WalkHost* m_host;
};

} // namespace

NodeWalk::NodeWalk(WalkHost* host, QSharedPointer<transfer> engine, IOFactory& factory, QObject* parent)
    : QObject(parent), m_host(host), m_pTransfer(std::move(engine)), m_factory(factory)
{
    connect(m_pTransfer.data(), &transfer::sigSendProcessValues, this, [this](int value) {
        // The answers of the run under way, for what a run cut short confirmed.
        m_runAnswers = value;
        m_bPanelHeard = true;
        m_bProbeArmed = false;
        m_probe->stop();
        m_host->progressValue(value);
    });
    m_probe = new QTimer(this);
    m_probe->setSingleShot(true);
    connect(m_probe, &QTimer::timeout, this, &NodeWalk::sltProbeExpired);
    connect(m_pTransfer.data(), &transfer::sigSendUploadCount, this, &NodeWalk::sltUploadCount);
    connect(m_pTransfer.data(), &transfer::sigSendErrorMsg, this, &NodeWalk::sltTransError);
    connect(m_pTransfer.data(), &transfer::sigStopped, this, &NodeWalk::sltStopped);
    // A silent network panel is still waited for: the progress display says
    // so, unless a cancel already says what it waits for.
    connect(m_pTransfer.data(), &transfer::sigPanelSilent, this, [this](int seconds) {
        if (!m_bStopping || seconds == 0)
            m_host->progressSilence(seconds);
    });
}

NodeWalk::~NodeWalk()
{
    endRun();
}

// ---------------------------------------------------------------------------
// What a walk visits.

QList<int> NodeWalk::getRange(TreeNode* node)
{
    QList<int> rows;
    switch (node ? node->type : bran_root) {
    case bran_loops:
    case bran_zcbs:
    case bran_log:
        rows << 0;
        break;
    case bran_zcb:
        // The keys (and LEDs) the panel holds, whatever is selected.
        for (int r = 0; r < KeyPanel::records(node->nPanelType); ++r)
            rows << r;
        break;
    case bran_group:
        for (int r = 0; r < 250; ++r)
            rows << r;
        break;
    case bran_loop:
    case bran_repeater:
    case bran_zone: {
        // The selected rows when the view shows this node's table (a row
        // per record); otherwise, or with nothing selected, every row of it.
        const int count = node->pManager ? node->pManager->m_mapData.size() : 0;
        rows = m_host->selectedRows(node, count);
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        if (rows.isEmpty()) {
            for (int r = 0; r < count; ++r)
                rows << r;
        }
        break;
    }
    default:
        break;
    }
    return rows;
}

QMap<int, QList<QVariant>> NodeWalk::getTransData(TreeNode* node)
{
    if (!node)
        node = m_host->currentNode();
    QMap<int, QList<QVariant>> payload;
    if (!node || !node->pManager)
        return payload;
    dbManager* manager = node->pManager.data();
    if (node->type == bran_formula && node->nPanelType == Lumox_LPCB) {
        // The formula node itself selected: only the type its page shows;
        // without the page, or reached under a panel, every type.
        const int shown = node == m_host->currentNode() ? m_host->shownFormulaType(node) : FormulaType_Unkown;
        const QList<QPair<FormulaType, eumTreeBranchType>> types{{FormulaType_Alarm, bran_formula_alarm},
                                                                  {FormulaType_Fault, bran_formula_fault},
                                                                  {FormulaType_Action, bran_formula_action},
                                                                  {FormulaType_Mix, bran_formula_mix}};
        const auto* formulas = dynamic_cast<formulaManager*>(manager);
        for (const auto& type : types) {
            if (shown != FormulaType_Unkown && type.first != shown)
                continue;
            QList<QVariant>& list = payload[type.second];
            if (!formulas)
                continue;
            for (const FormulaPtr& formula : formulas->m_hashFormula.value(type.first))
                list << QVariant::fromValue(formula);
        }
        return payload;
    }
    const QStringList keys = keysByNumber(manager->m_mapData);
    if (node->type == bran_formula) {
        QList<QVariant>& list = payload[bran_formula];
        for (const QString& key : keys)
            list << manager->m_mapData.value(key);
        return payload;
    }
    if (node->type == bran_log) {
        payload[bran_log] << QVariant();
        return payload;
    }
    QList<QVariant>& list = payload[node->type];
    for (int row : getRange(node)) {
        if (row >= 0 && row < keys.size())
            list << manager->m_mapData.value(keys.at(row));
    }
    return payload;
}

QString NodeWalk::getTransProgressText(TreeNode* node, bool bDownload, bool bSave)
{
    QString text = bSave ? tr("Saving ") : (bDownload ? tr("Downloading ") : tr("Uploading "));
    if (!node)
        return text;
    switch (node->type) {
    case bran_panel: return text + tr("Panel");
    case bran_loops: return text + tr("Loops");
    case bran_zcbs: return text + tr("Zcps");
    case bran_loop: return text + tr("Loop") + QString::number(node->id);
    case bran_zcb: return text + tr("Zcp") + QString::number(node->id);
    case bran_formula: return text + tr("Formula");
    case bran_repeater: return text + tr("Repeater");
    case bran_zone: return text + tr("Zone");
    case bran_group: return text + tr("Group");
    case bran_log: return text + tr("Log");
    default: return text;
    }
}

void NodeWalk::setNodeCancelState(TreeNode* node, bool bCancel)
{
    if (!node)
        return;
    if (node->pManager)
        node->pManager->setCancelState(bCancel);
    for (const QSharedPointer<TreeNode>& child : node->children)
        setNodeCancelState(child.data(), bCancel);
}

// ---------------------------------------------------------------------------
// The run's end, its cancel and its errors.

void NodeWalk::sltRecvCanceled()
{
    if (m_bStopping) {
        // Cancel again: the answer of the record on the wire is not awaited
        // any more, and the end line says the panel may hold that record.
        m_bStopping = false;
        m_bInFlightUnknown = true;
        cancelNow();
        return;
    }
    if (tallying())
        m_bWalkCancelled = true;
    // A record on the wire reaches the panel whatever the program does: its
    // answer is awaited, so that the end line counts what the panel took.
    // The progress display stays up and says so, and takes a second Cancel.
    if (m_bWalking && m_bDownload && m_bWaiting && m_pTransfer && m_pTransfer->stopAfterCurrent()) {
        m_bStopping = true;
        const int seconds = (m_pTransfer->stopPeriod() + 999) / 1000;
        m_host->progressWaiting(tr("Cancelling: waiting up to %1 s for the panel to answer the record on the wire. "
                                   "Cancel again to stop at once.")
                                    .arg(seconds));
        return;
    }
    cancelNow();
}

void NodeWalk::sltCancelAtOnce()
{
    sltRecvCanceled();
    // A record was on the wire: its answer is not awaited either.
    if (m_bStopping)
        sltRecvCanceled();
}

void NodeWalk::sltStopped(bool answered)
{
    if (!m_bStopping)
        return;
    m_bStopping = false;
    m_bInFlightUnknown = !answered;
    cancelNow();
}

void NodeWalk::cancelNow()
{
    if (m_pTransfer)
        m_pTransfer->setCancelState(true);
    setNodeCancelState(m_host->currentNode(), true);
    endRun();
    quitWait();
    if (!m_bWalking)
        m_factory.releaseLater();
    endDialogRun();
    emit sigCanceled();
}

void NodeWalk::sltUploadCount(int count)
{
    if (count == 0) {
        m_host->progressHide();
        return;
    }
    const TreeNode* node = m_host->currentNode();
    const bool network = node && node->nPanelType == Lumox_LPCB;
    m_host->progressMaximum(network ? 2 * count - 1 : count);
    m_host->progressShow(true);
}

void NodeWalk::sltTransFinished()
{
    m_bTransFinished = true;
    quitWait();
    // A dialog's transfer has ended: its port is let go. An upload ends
    // once its answers are stored.
    if (!m_bWalking) {
        if (m_bDownload)
            endDialogRun();
        m_factory.releaseLater();
    }
}

void NodeWalk::sltTransError(const QString& engineText)
{
    QString text = engineText;
    // The engine refuses an answer of another panel id: before anything was
    // read, a compare says which panel answered and which one it asked for.
    if (m_bComparing && m_bWalking && !m_bPanelHeard && m_answeredId >= 0 && m_answeredId != m_judgedId) {
        m_bPanelRefused = true;
        text = otherPanelWords();
    }
    if (tallying() && m_walkError.isEmpty())
        m_walkError = text;
    m_host->progressHide();
    // An error ends the run (the engine has dropped it); during a wait it
    // ends the walk like a cancel, or the wait would never end.
    endRun();
    if (m_bWaiting) {
        m_pTransfer->setCancelState(true);
        setNodeCancelState(m_host->currentNode(), true);
        quitWait();
    } else if (!m_bWalking) {
        m_factory.releaseLater();
    }
    endDialogRun();
    m_host->showBox(WalkHost::WarningBox, tr("Note"), text);
}

// ---------------------------------------------------------------------------
// To Panel and To PC.

bool NodeWalk::runWalk(TreeNode* node, bool bDownload, const QString& unread)
{
    const QString chosen = m_host->treeCaption(node);
    const QString what = chosen.isEmpty() ? getTransProgressText(node, bDownload, false).trimmed() : chosen;
    resetWalkTally(what, bDownload);
    // Rows that were not read are never sent: the panel would take the
    // empty set for the whole one. Nor are they the rows an upload stores
    // over: no link opens for either.
    if (!unread.isEmpty()) {
        m_walkError = unread + QLatin1Char('.');
        m_host->showEndLine(endLine());
        const QString action =
            m_bComparing ? tr("Compare with Panel: %1") : (bDownload ? tr("To Panel: %1") : tr("To PC: %1"));
        m_host->showBox(WalkHost::CriticalBox, tr("Error"), action.arg(m_walkError));
        return false;
    }
    const IOPTR io = getIO(node->nPanelType);
    if (!io) {
        if (m_bLinkFailed)
            m_walkError = tr("the link could not be opened.");
        else
            m_bWalkCancelled = true;
        m_host->showEndLine(endLine());
        return false;
    }
    if (bDownload && !confirmSentTexts(node)) {
        m_factory.release();
        m_bWalkCancelled = true;
        m_host->showEndLine(endLine());
        return false;
    }
    // The compare's judge hears each answer before the engine takes it.
    QList<QMetaObject::Connection> judging;
    if (m_bComparing) {
        m_judgedId = node->nPanelId;
        m_judgedType = node->nPanelType;
        m_judgedNode = what;
        judging << connect(io.data(), &CIODevice::sendCfgEvent, this, &NodeWalk::judgeAnswer);
        if (isSerialPanel(node->nPanelType)) {
            m_probeLink = io.data();
            judging << connect(io.data(), &CIODevice::sigWritten, this, [this] {
                if (m_bProbeArmed && m_probeLink && !m_probeLink->isWriting())
                    startProbe();
            });
        }
    }
    m_pTransfer->setIO(io);
    m_walkNotes.clear();
    // A refusal ends its own walk only: the next one starts afresh.
    m_bWalkFailed = false;
    {
        // Only the progress dialog and the message boxes take input until
        // the walk ends, also after an error hid the dialog: a tree click
        // would free the managers being walked, a press would start a
        // second walk inside this one.
        InputHold hold(m_host);
        m_bWalking = true;
        m_host->progressShow();
        if (bDownload || node->children.isEmpty() || m_bComparing)
            transNodeData(node, bDownload);
        else
            uploadBranch(node);
        m_host->progressHide();
        m_host->progressStart(0, 0, QString(), false);
        m_bWalking = false;
    }
    for (const QMetaObject::Connection& connection : qAsConst(judging))
        disconnect(connection);
    m_probe->stop();
    m_bProbeArmed = false;
    m_probeLink = nullptr;
    // The port is the panel's line, not this program's: another program may
    // use it between walks.
    m_factory.release();
    return true;
}

bool NodeWalk::runCompare(TreeNode* node, const QString& unread, const AnswerSink& sink)
{
    m_answerSink = sink;
    m_bPanelHeard = false;
    m_bPanelRefused = false;
    m_answeredId = -1;
    const bool ran = runWalk(node, false, unread);
    m_answerSink = nullptr;
    m_runAsked.clear();
    // A panel refused before anything was read: there is nothing to compare.
    if (ran && m_bPanelRefused) {
        m_host->showEndLine(endLine());
        return false;
    }
    return ran;
}

void NodeWalk::judgeAnswer(CfgEvent* event, eumCONNECTERROR error)
{
    // Only the first answer is judged, and only one the engine would take
    // for a panel's: a search verdict without a panel is the engine's own.
    if (!m_bComparing || m_bPanelHeard || m_answeredId >= 0 || !event || error != CE_SUCCESS)
        return;
    m_answeredId = event->m_nPanelId;
}

void NodeWalk::startProbe()
{
    m_bProbeArmed = false;
    if (m_bPanelHeard || !m_bWaiting)
        return;
    // The engine's own answer period of the request on the wire.
    m_probe->start(m_pTransfer->stopPeriod());
}

void NodeWalk::sltProbeExpired()
{
    if (!m_bComparing || !m_bWalking || m_bPanelHeard || !m_bWaiting)
        return;
    m_bPanelRefused = true;
    const QString words = noPanelWords();
    qWarning().noquote() << words;
    sltTransError(words);
}

QString NodeWalk::otherPanelWords() const
{
    const QString family = PanelFamily::name(m_judgedType);
    // A serial answer names no id: its address byte was another panel's.
    if (isSerialPanel(m_judgedType))
        return tr("A panel at another address answered on %1: %2 is of the %3 panel at address %4.")
            .arg(m_linkName, m_judgedNode, family)
            .arg(m_judgedId);
    return tr("The panel that answered is a %1 panel with id %2; %3 is of the %4 panel with id %5.")
        .arg(family)
        .arg(m_answeredId)
        .arg(m_judgedNode, family)
        .arg(m_judgedId);
}

QString NodeWalk::noPanelWords() const
{
    const int ms = m_probe->interval();
    const QString seconds = ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(ms / 1000.0);
    return tr("No panel answered on %1 within %2 s: %3 is of the %4 panel at address %5, and a panel of another "
              "family or address does not answer.")
        .arg(m_linkName, seconds, m_judgedNode, PanelFamily::name(m_judgedType))
        .arg(m_judgedId);
}

void NodeWalk::finishWalk(const QString& moreNotes)
{
    m_host->showEndLine(endLine());
    const int notes = m_walkNotes.size();
    if (!moreNotes.isEmpty())
        m_walkNotes << moreNotes;
    // What was refused or failed is a warning; the rest only says what the
    // walk did.
    const bool refused = m_bWalkFailed || !m_walkError.isEmpty() || !m_walkRefusal.isEmpty()
        || m_walkNotes.size() > notes || (m_bDownload && !m_walkRefused.isEmpty());
    const QString notesText = m_walkNotes.join(QLatin1Char('\n'));
    if (!m_walkNotes.isEmpty() && refused)
        m_host->showBox(WalkHost::WarningBox, tr("Note"), notesText);
    else if (!m_walkNotes.isEmpty())
        m_host->showBox(WalkHost::InformationBox, tr("Note"), notesText);
}

void NodeWalk::collectSentTexts(TreeNode* node, bool top, SendTexts* texts)
{
    if (top) {
        const QMap<int, QList<QVariant>> payload = getTransData(node);
        for (auto it = payload.cbegin(); it != payload.cend(); ++it)
            texts->check(node->nPanelType, it.key(), it.value());
    } else if (node->pManager) {
        // A child is sent whole, as walkChildren sends it.
        texts->check(node->nPanelType, node->type, node->pManager->m_mapData.values());
    }
    for (const QSharedPointer<TreeNode>& child : node->children)
        collectSentTexts(child.data(), false, texts);
}

bool NodeWalk::confirmSentTexts(TreeNode* node)
{
    SendTexts texts;
    collectSentTexts(node, true, &texts);
    return askSendTexts(texts);
}

bool NodeWalk::askSendTexts(const SendTexts& texts)
{
    return texts.isEmpty() || m_host->askSendTexts(texts.question());
}

void NodeWalk::resetWalkTally(const QString& what, bool bDownload)
{
    m_bDownload = bDownload;
    m_bWalkCancelled = false;
    m_bWalkFailed = false;
    m_walkError.clear();
    m_walkRefusal.clear();
    m_walkWhat = what;
    m_walkRecords = 0;
    m_walkMaybe = 0;
    m_walkStored = 0;
    m_walkUnsent.clear();
    m_walkRefused.clear();
    m_walkKept = 0;
    m_walkChanged = 0;
    m_bLinkFailed = false;
    m_bDialogRun = false;
    m_bComparing = bool(m_answerSink);
}

void NodeWalk::endDialogRun()
{
    if (!m_bDialogRun)
        return;
    m_bDialogRun = false;
    const bool failed = !m_walkError.isEmpty() || m_bWalkFailed;
    // Its answers do not say how far a download got: it may have reached
    // the panel in part.
    if (m_bDownload && failed) {
        m_host->showEndLine(
            tr("To Panel failed: %1 The panel may hold part of %2.").arg(asSentence(m_walkError), m_walkWhat));
        return;
    }
    if (m_bDownload && m_bWalkCancelled) {
        m_host->showEndLine(tr("To Panel cancelled: the panel may hold part of %1.").arg(m_walkWhat));
        return;
    }
    if (m_bDownload)
        m_walkRecords = m_dialogRecords;
    m_host->showEndLine(endLine());
}

QString NodeWalk::endLine() const
{
    const bool failed = !m_walkError.isEmpty() || m_bWalkFailed;
    const QString& what = m_walkWhat;
    if (m_bDownload) {
        // Only a walk cut short says what was sent before it stopped: what
        // the panel confirmed, and that it may hold part of the rest.
        QString sent = m_walkRecords == 0
            ? tr("Nothing was sent.")
            : tr("%1 record(s) of %2 were sent before it stopped. The panel may hold part of %2.")
                  .arg(m_walkRecords)
                  .arg(what);
        // Cancelled while a record was on the wire and its answer did not come.
        if (m_walkMaybe > 0 && m_walkRecords == 0)
            sent = tr("No record was confirmed; one may have reached the panel. The panel may hold part of %1.")
                       .arg(what);
        else if (m_walkMaybe > 0)
            sent = tr("%1 record(s) of %2 were confirmed before it stopped; one more may have reached the panel. "
                      "The panel may hold part of %2.")
                       .arg(m_walkRecords)
                       .arg(what);
        if (failed)
            return tr("To Panel failed: %1 %2")
                .arg(m_walkError.isEmpty() ? tr("a run was refused.") : asSentence(m_walkError), sent);
        if (m_bWalkCancelled)
            return tr("To Panel cancelled: %1").arg(sent);
        // Formulas whose text the panel cannot hold whole were not sent.
        if (!m_walkRefused.isEmpty() && m_walkRecords == 0)
            return tr("To Panel done: nothing of %1 was sent; not sent, as the panel cannot hold their text whole: "
                      "%2. The panel keeps what it holds.")
                .arg(what, m_walkRefused.join(QStringLiteral(", ")));
        if (!m_walkRefused.isEmpty())
            return tr("To Panel done: %1 sent (%2 record(s)); not sent, as the panel cannot hold their text whole: %3.")
                .arg(what)
                .arg(m_walkRecords)
                .arg(m_walkRefused.join(QStringLiteral(", ")));
        if (!m_walkUnsent.isEmpty() && m_walkRecords == 0)
            return tr("To Panel done: %1 holds nothing to send; the panel keeps what it holds.").arg(what);
        if (!m_walkUnsent.isEmpty())
            return tr("To Panel done: %1 sent (%2 record(s)); nothing to send for %3.")
                .arg(what)
                .arg(m_walkRecords)
                .arg(m_walkUnsent.join(QStringLiteral(", ")));
        return tr("To Panel done: %1 sent (%2 record(s)).").arg(what).arg(m_walkRecords);
    }
    if (m_bComparing) {
        // A compare that ended before it read: nothing to compare, nothing changed.
        if (failed && m_bPanelRefused)
            return tr("Compare with Panel failed: %1 Nothing was read or compared; nothing was changed.")
                .arg(asSentence(m_walkError));
        if (failed)
            return tr("Compare with Panel failed: %1 Nothing was changed.").arg(asSentence(m_walkError));
        return tr("Compare with Panel cancelled: nothing was read or changed.");
    }
    const QString stored = m_walkStored == 0
        ? tr("Nothing was stored.")
        : tr("%1 part(s) of %2 were stored before it stopped.").arg(m_walkStored).arg(what);
    if (failed && m_walkError.isEmpty() && !m_walkRefusal.isEmpty())
        return tr("To PC failed: nothing of %1 is stored: %2.").arg(what, m_walkRefusal);
    if (failed)
        return tr("To PC failed: %1 %2")
            .arg(m_walkError.isEmpty() ? tr("the project refused to store it.") : asSentence(m_walkError), stored);
    if (m_bWalkCancelled)
        return tr("To PC cancelled: %1").arg(stored);
    // Of the records compared with the project's: how many the panel gave
    // back as the project holds them, and how many it changed.
    if (m_walkKept + m_walkChanged > 0)
        return tr("To PC done: %1 read and stored (%2 record(s): %3 kept as stored, %4 changed by the panel).")
            .arg(what)
            .arg(m_walkRecords)
            .arg(m_walkKept)
            .arg(m_walkChanged);
    return tr("To PC done: %1 read and stored (%2 record(s)).").arg(what).arg(m_walkRecords);
}

void NodeWalk::uploadBranch(TreeNode* node)
{
    // The whole walk is one transaction: a walk that fails or is cancelled
    // stores nothing of it, not even the nodes it finished before.
    m_bWalkFailed = false;
    const QSqlDatabase db = QSqlDatabase::database(dbManager::projectConnection(), false);
    DbTransaction::Scope tx(db);
    transNodeData(node, false);
    const bool whole = !m_bWalkFailed && !m_pTransfer->getCancelState();
    if (whole && tx.commit())
        return;
    if (whole && m_walkError.isEmpty())
        m_walkError = tr("nothing of %1 is stored: %2.").arg(m_walkWhat, tx.refusal());
    tx.rollback();
    m_walkStored = 0;
    m_walkKept = 0;
    m_walkChanged = 0;
    // The managers and items still hold what was undone: both are loaded
    // again from the database, and the node is shown afresh.
    m_host->reloadNode(node);
}

IOPTR NodeWalk::getIO(int nPanelType)
{
    TreeNode* node = m_host->currentNode();
    if (node && node->type == bran_zone) {
        int panelId = 0;
        int panelType = 0;
        if (!m_host->chooseZonePanel(&panelId, &panelType))
            return IOPTR();
        node->nPanelId = panelId;
        node->nPanelType = panelType;
        nPanelType = panelType;
        // The zones come back as the chosen panel's family answers them.
        if (node->pManager)
            node->pManager->setPanelType(nPanelType);
    }
    QVariant address;
    if (!m_host->chooseLinkAddress(nPanelType, &address))
        return IOPTR();
    m_linkName = isSerialPanel(nPanelType) ? address.value<comInfo>().comPort : QString();
    const IOPTR io = m_factory.initIO(address, nPanelType);
    if (io)
        return io;
    m_bLinkFailed = true;
    if (nPanelType == Lumox_LPCB) {
        m_host->showBox(WalkHost::WarningBox, tr("warning"), tr("The link could not be opened."));
    } else {
        const QString why = m_factory.lastError();
        m_host->showBox(WalkHost::WarningBox, tr("warning"),
                        why.isEmpty() ? tr("COM open error!") : tr("COM open error!") + QLatin1Char('\n') + why);
    }
    return io;
}

bool NodeWalk::cutShort() const
{
    return m_pTransfer->getCancelState() || m_bWalkFailed || (m_bComparing && !m_walkError.isEmpty());
}

void NodeWalk::transNodeData(TreeNode* node, bool bDownload)
{
    if (!node)
        return;
    // A compare cut short goes on through the nodes it did not reach,
    // reading nothing, so that it can name each of them.
    const bool passing = cutShort();
    if (passing && (!m_bComparing || m_bPanelRefused))
        return;
    if (!passing)
        m_pTransfer->setPanelInfo(node->nPanelId, node->nPanelType);
    const QMap<int, QList<QVariant>> payload = getTransData(node);
    for (auto it = payload.cbegin(); it != payload.cend(); ++it) {
        if (it.value().isEmpty() && it.key() != bran_root && node->type != bran_formula
            && node->type != bran_panel) {
            if (bDownload)
                noteNothingSent(node);
            continue;
        }
        if (sendsNothingItself(node)) {
            qDebug("no need updownload!");
        } else if (bDownload && it.value().isEmpty() && node->type == bran_formula && isSerialPanel(node->nPanelType)) {
            // The serial families clear their formulas only ahead of new
            // ones: with none there is nothing to send, which is no fault.
            noteNothingSent(node);
        } else if (m_bComparing && (passing || cutShort())) {
            m_answerSink(node, it.key(), it.value(), QList<EventPtr>(), NotReached);
        } else {
            // Cut short during an earlier entry of the node (a network
            // panel's formula types): the walk ends, the later ones unsent.
            if (cutShort())
                return;
            if (!runEntry(node, it.key(), it.value(), bDownload))
                return;
            if (node->type == bran_zcb && !m_bComparing && !m_pTransfer->getCancelState())
                noteUnsentKeys(node, bDownload);
        }
        if (!bDownload && !m_bComparing) {
            TreeNode* next = m_host->rebuiltNode(node);
            if (!next)
                return;
            // A rebuilt top node replaces the current one, so that Cancel
            // reaches the managers being walked.
            if (node == m_host->currentNode() && next != node)
                m_host->makeCurrent(next);
            node = next;
        }
        walkChildren(node, bDownload);
    }
}

void NodeWalk::walkChildren(TreeNode* node, bool bDownload)
{
    // A copy: the list holds the children alive while they are walked.
    const QList<QSharedPointer<TreeNode>> children = node->children;
    for (const QSharedPointer<TreeNode>& child : children) {
        // Shown first: a child's row range is taken from its own table. A
        // compare cut short only names the nodes it passes.
        if (!cutShort())
            m_host->showNode(child.data());
        if (child->type != bran_log)
            transNodeData(child.data(), bDownload);
    }
}

bool NodeWalk::runEntry(TreeNode* node, int branch, const QList<QVariant>& list, bool bDownload)
{
    m_pTransfer->setSendData(list, eumTreeBranchType(branch), bDownload);
    // To PC and Compare keep the keys a VelaN key panel answered and name the rest.
    m_pTransfer->setKeepsAnsweredKeys(!bDownload);
    const QStringList unsent = m_pTransfer->unsentZones(list, eumTreeBranchType(branch));
    const QStringList refused =
        bDownload ? m_pTransfer->unsentFormulas(list, eumTreeBranchType(branch)) : QStringList();
    const int sent = list.size() - unsent.size() - refused.size();
    if (!unsent.isEmpty())
        noteUnsentZones(unsent, bDownload);
    if (!refused.isEmpty())
        noteUnsentFormulas(node, refused, sent);
    if (sent == 0 && !unsent.isEmpty()) {
        // No row is one the panel can hold: nothing to send or ask for, no fault.
        if (bDownload)
            noteNothingSent(node);
        if (m_bComparing)
            m_answerSink(node, branch, list, QList<EventPtr>(), ReadWhole);
        return true;
    }
    if (sent == 0 && !refused.isEmpty())
        return true;
    if (!m_pTransfer->checkUpdownloadData())
        return false;
    m_host->progressStart(0, m_pTransfer->getNeededRecvCount(), getTransProgressText(node, bDownload, false), false);
    endRun();
    m_runBranch = branch;
    if (m_bComparing)
        m_runAsked = list;
    if (!bDownload)
        connectUpload(node);
    m_bTransFinished = false;
    setNodeCancelState(node, false);
    m_pTransfer->setCancelState(false);
    m_runQueue.clear();
    for (const EventPtr& event : m_pTransfer->sendQueue()) {
        const auto* zone = dynamic_cast<const ZoneInfoDefineEvent*>(event.data());
        m_runQueue << QueuedEvent{int(event->type()), m_pTransfer->expectedCount(event->m_nSerialId),
                                  zone ? zone->m_strZoneCode : QString()};
    }
    m_runAnswers = 0;
    m_bStopping = false;
    m_bInFlightUnknown = false;
    // Shown again for every run: an error or Escape may have hidden it.
    m_host->progressShow();
    m_bWaiting = true;
    m_bSinkFed = false;
    m_pTransfer->send();
    // A compare's first request on a serial line: no answer in its period
    // means no panel of the node's family answers at its address.
    if (m_bComparing && !m_bPanelHeard && m_probeLink && !m_probe->isActive()) {
        if (m_probeLink->isWriting())
            m_bProbeArmed = true;
        else
            startProbe();
    }
    waitForRun();
    m_bWaiting = false;
    m_bStopping = false;
    endRun();
    // A compare is handed what a run cut short had read.
    if (m_bComparing && !m_bSinkFed)
        m_answerSink(node, branch, list, m_pTransfer->takeDroppedAnswers(),
                     m_bTransFinished && !m_pTransfer->getCancelState() ? ReadWhole : ReadCutShort);
    if (m_bTransFinished && !m_pTransfer->getCancelState()) {
        if (bDownload)
            m_walkRecords += sent;
        else if (!m_bWalkFailed)
            ++m_walkStored;
    } else if (bDownload) {
        m_walkRecords += confirmedRecords(sent);
        const QList<int> unconfirmed = unconfirmedEvents();
        const bool maybe =
            m_bInFlightUnknown && !unconfirmed.isEmpty() && isRecord(m_runQueue.at(unconfirmed.first()));
        if (m_bWalkCancelled && m_walkError.isEmpty()) {
            if (maybe)
                ++m_walkMaybe;
            noteCancelledZones(maybe);
        }
    }
    return true;
}

bool NodeWalk::isRecord(const QueuedEvent& event)
{
    // Heartbeats and formula clears are no records.
    return event.type != CfgEvent::Heart && event.type != CfgEvent::FormulaClearDefine;
}

QList<int> NodeWalk::unconfirmedEvents() const
{
    // Events are answered in the order they were queued: every event that
    // has not had all its answers may not have reached the panel.
    QList<int> indexes;
    int answers = m_runAnswers;
    for (int i = 0; i < m_runQueue.size(); ++i) {
        if (answers >= m_runQueue.at(i).expected) {
            answers -= m_runQueue.at(i).expected;
            continue;
        }
        answers = 0;
        indexes << i;
    }
    return indexes;
}

void NodeWalk::noteCancelledZones(bool maybeSent)
{
    QStringList unsent;
    for (int index : unconfirmedEvents()) {
        if (!m_runQueue.at(index).zone.isNull())
            unsent << m_runQueue.at(index).zone;
    }
    if (unsent.isEmpty())
        return;
    if (maybeSent) {
        const QString line =
            tr("Zone: %1 may have reached the panel before To Panel was cancelled").arg(unsent.takeFirst());
        qWarning().noquote() << line;
        m_walkNotes << line;
    }
    if (unsent.isEmpty())
        return;
    const int shown = 10;
    QString list = QStringList(unsent.mid(0, shown)).join(QStringLiteral(", "));
    if (unsent.size() > shown)
        list = tr("%1 and %2 more").arg(list).arg(unsent.size() - shown);
    const QString line = tr("Zone: %1 not sent, To Panel was cancelled").arg(list);
    qWarning().noquote() << line;
    m_walkNotes << line;
}

int NodeWalk::confirmedRecords(int records) const
{
    int unconfirmed = 0;
    for (int index : unconfirmedEvents()) {
        if (isRecord(m_runQueue.at(index)))
            ++unconfirmed;
    }
    return qMax(0, records - unconfirmed);
}

void NodeWalk::waitForRun()
{
    while (!m_bTransFinished && !m_pTransfer->getCancelState()) {
        QEventLoop loop;
        m_waitLoop = &loop;
        // A timer of the slice's own: a single shot timer would outlive the
        // loop by up to a second, one more for every run of a walk.
        QTimer slice;
        slice.setSingleShot(true);
        connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
        slice.start(1000);
        const int result = loop.exec();
        m_waitLoop = nullptr;
        // The application is quitting: no loop runs any more, so no answer
        // can come and the wait would spin. The walk ends as cancelled.
        if (result < 0) {
            if (tallying())
                m_bWalkCancelled = true;
            m_bInFlightUnknown = m_bStopping;
            m_bStopping = false;
            cancelNow();
        }
    }
}

void NodeWalk::quitWait()
{
    // The end of a run is seen at once, not at the end of the slice.
    if (m_waitLoop)
        m_waitLoop->quit();
}

void NodeWalk::connectUpload(TreeNode* node)
{
    dbManager* manager = node ? node->pManager.data() : nullptr;
    if (!manager)
        return;
    if (m_bComparing) {
        // The answers go to the compare, never to the manager's store.
        m_runConnections << connect(m_pTransfer.data(), &transfer::sigSendAllRecvData, this,
                                    [this, node](QList<EventPtr> list) {
                                        m_bSinkFed = true;
                                        m_answerSink(node, m_runBranch, m_runAsked, list,
                                                     m_pTransfer->endedWithAnsweredKeys() ? ReadAnswered
                                                                                          : ReadWhole);
                                        endRun();
                                        m_bTransFinished = true;
                                        quitWait();
                                    });
        return;
    }
    const QPointer<dbManager> target(manager);
    const QString caption = m_host->nodeCaption(node);
    // The answers reach this manager for this run only: a manager left
    // behind must not import a later run's answers.
    m_runConnections << connect(m_pTransfer.data(), &transfer::sigSendAllRecvData, this,
                                [this, target, caption](QList<EventPtr> list) {
                                    if (target)
                                        target->sltRecvAllData(list);
                                    // What the import did not take as the panel gave it.
                                    if (target)
                                        m_walkNotes << target->importResult().notes;
                                    // The records stored, not the answers:
                                    // heartbeats and card answers store none.
                                    if (tallying() && target) {
                                        m_walkRecords += target->importResult().stored;
                                        const UploadTally tally = target->importResult().tally;
                                        m_walkKept += tally.kept;
                                        m_walkChanged += tally.changed;
                                    }
                                    // A refused import ends the walk.
                                    if (target && target->importRefused()) {
                                        m_bWalkFailed = true;
                                        noteRefusedImport(caption, target->importError());
                                    }
                                    // An import that stores fewer records than
                                    // announced never fills the bar: the run
                                    // ends with it all the same.
                                    endRun();
                                    m_bTransFinished = true;
                                    quitWait();
                                    // A dialog's upload has ended: its port is let go.
                                    if (!m_bWalking)
                                        m_factory.releaseLater();
                                    endDialogRun();
                                });
    m_runConnections << connect(manager, &dbManager::sigSendSaveProcess, this,
                                [this](int value) { m_host->progressValue(value); });
}

void NodeWalk::endRun()
{
    for (const QMetaObject::Connection& connection : qAsConst(m_runConnections))
        disconnect(connection);
    m_runConnections.clear();
}

void NodeWalk::noteUnsentZones(const QStringList& numbers, bool bDownload)
{
    const QString line = ZoneNumber::outsideNote(m_pTransfer->panelType(), numbers, bDownload);
    qWarning().noquote() << line;
    m_walkNotes << line;
}

void NodeWalk::noteUnsentFormulas(TreeNode* node, const QStringList& refused, int sent)
{
    const QString caption = m_host->nodeCaption(node);
    const QString controller = m_host->controllerCaption(node);
    const QString place = controller.isEmpty() ? caption : tr("%1 of %2").arg(caption, controller);
    for (const QString& formula : refused)
        m_walkRefused << formula.section(QLatin1Char(':'), 0, 0);
    // With none sent the panel's formulas are not cleared either.
    const QString held = sent == 0 ? tr("nothing was sent, so the panel keeps the formulas it holds")
                                   : tr("the panel holds only the formulas sent");
    const QString line = tr("%1: not sent, as this panel cannot hold their text whole (%2):\n%3")
                             .arg(place, held, refused.join(QLatin1Char('\n')));
    qWarning().noquote() << line;
    m_walkNotes << line;
}

void NodeWalk::noteUnsentKeys(TreeNode* node, bool bDownload)
{
    // The project keeps the keys past what the panel holds; the ones that
    // define something are named, as neither sent nor asked for.
    const dbManager* manager = node->pManager.data();
    const QStringList keys = manager ? keysByNumber(manager->m_mapData) : QStringList();
    QStringList unsent;
    for (int row = KeyPanel::records(node->nPanelType); row < keys.size(); ++row) {
        const HKPtr key = manager->m_mapData.value(keys.at(row)).value<HKPtr>();
        if (key && key->keyDefineType != HK_UNDEFINE)
            unsent << QString::number(key->id);
    }
    if (unsent.isEmpty())
        return;
    const QString line = KeyPanel::outsideNote(node->nPanelType, node->id, unsent, bDownload);
    qWarning().noquote() << line;
    m_walkNotes << line;
}

void NodeWalk::noteNothingSent(TreeNode* node)
{
    // Named with its controller: every controller has a C&E and a Repeater.
    const QString caption = m_host->nodeCaption(node);
    const QString controller = m_host->controllerCaption(node);
    const QString place = controller.isEmpty() ? caption : tr("%1 of %2").arg(caption, controller);
    m_walkUnsent << caption;
    QString line;
    switch (node->type) {
    case bran_formula:
        line = tr("%1: no formulas to send. This panel clears its formulas only when new ones are sent, so it keeps "
                  "the formulas it holds.");
        break;
    case bran_repeater: line = tr("%1: no repeaters to send; the panel keeps the repeaters it holds."); break;
    case bran_zcb: line = tr("%1: no keys to send; the panel keeps the keys it holds."); break;
    case bran_group: line = tr("%1: no group settings to send; the panel keeps the settings it holds."); break;
    case bran_loop: line = tr("%1: no devices to send; the panel keeps the devices it holds."); break;
    case bran_zone: line = tr("%1: no zones to send; the panel keeps the zones it holds."); break;
    default: line = tr("%1: nothing to send; the panel keeps what it holds."); break;
    }
    line = line.arg(place);
    qDebug().noquote() << line;
    m_walkNotes << line;
}

void NodeWalk::noteRefusedImport(const QString& caption, const QString& why)
{
    // The project refused it: the panel's answers were whole.
    const QString reason = why.isEmpty() ? tr("the project refused to store it") : why;
    // Within a walk nothing of the whole walk is stored: the chosen node is named.
    const QString line = tr("Nothing of %1 is stored: %2").arg(m_bWaiting ? m_walkWhat : caption, reason);
    if (m_walkRefusal.isEmpty())
        m_walkRefusal = reason;
    qWarning().noquote() << line;
    // Within a walk the line joins the walk's end message; a dialog's own
    // transfer has none, so it is told at once.
    if (m_bWaiting)
        m_walkNotes << line;
    else
        m_host->showBox(WalkHost::WarningBox, tr("Note"), line);
}

// ---------------------------------------------------------------------------
// A type dialog's one-shot transfer.

void NodeWalk::runDialogTransfer(TreeNode* node, const QList<QVariant>& list, bool bDownload)
{
    if (node->pManager)
        node->pManager->setCancelState(false);
    const IOPTR io = getIO(node->nPanelType);
    if (!io)
        return;
    if (bDownload) {
        SendTexts texts;
        texts.check(node->nPanelType, node->type, list);
        if (!askSendTexts(texts)) {
            m_factory.release();
            return;
        }
    }
    endRun();
    if (!bDownload)
        connectUpload(node);
    m_pTransfer->setIO(io);
    m_pTransfer->setPanelInfo(node->nPanelId, node->nPanelType);
    m_pTransfer->setSendData(list, node->type, bDownload);
    if (!m_pTransfer->checkUpdownloadData()) {
        endRun();
        m_factory.release();
        return;
    }
    m_host->progressStart(0, m_pTransfer->getNeededRecvCount(), bDownload ? tr("Downloading") : tr("Uploading"),
                          true);
    m_host->progressShow();
    // The run ends in a slot: its end line counts as a walk's does.
    resetWalkTally(m_host->nodeCaption(node), bDownload);
    m_bDialogRun = true;
    m_dialogRecords = list.size();
    m_pTransfer->send();
}

// ---------------------------------------------------------------------------
// Export Excel: the node and its descendants into one workbook.

bool NodeWalk::runExport(TreeNode* node, const QString& fileName)
{
    bool replace = false;
    if (QFileInfo::exists(fileName) && !m_host->askExportMode(fileName, &replace))
        return false;
    // The writer runs the event loop after every row: no tree click may free
    // the node being written meanwhile.
    InputHold hold(m_host);
    ExportRun run;
    run.book.setFileName(fileName);
    run.book.setNewWorkbook(replace);
    if (!run.book.open(false, false)) {
        m_host->showBox(WalkHost::WarningBox, tr("warning"),
                        tr("Can't save excel file") + QLatin1Char('\n') + run.book.errorString());
    } else {
        exportToExcel(node, run);
        finishExport(run, fileName);
    }
    return true;
}

bool NodeWalk::exportToExcel(TreeNode* node, ExportRun& run)
{
    if (!node)
        return true;
    const QMap<int, QList<QVariant>> payload = getTransData(node);
    for (auto entry = payload.cbegin(); entry != payload.cend(); ++entry) {
        if (entry->isEmpty() && entry.key() != bran_root && node->type != bran_panel && node->type != bran_formula)
            continue;
        if (node->type == bran_panel || node->type == bran_loops || node->type == bran_zcbs
            || node->type == bran_group) {
            qDebug("no need export!");
        } else if (!exportNode(node, run)) {
            return false;
        }
        for (const QSharedPointer<TreeNode>& child : node->children) {
            m_host->showNode(child.data());
            if (!exportToExcel(child.data(), run))
                return false;
        }
    }
    return true;
}

bool NodeWalk::exportNode(TreeNode* node, ExportRun& run)
{
    excelManager writer;
    connect(&writer, &excelManager::sigSendSaveProcess, this, [this](int value) { m_host->progressValue(value); });
    connect(this, &NodeWalk::sigCanceled, &writer, &excelManager::sltCanceled);
    writer.setDbManager(node->pManager.data());
    writer.setPanelType(node->nPanelType);
    const int count =
        node->type == bran_zcb && node->nPanelType == CONTROLLER_VelaN ? KeyPanel::keys(CONTROLLER_VelaN)
                                                                       : writer.getSaveCount();
    // Nothing of its own: the walk goes on; the end says when nothing at all was written.
    if (count == 0)
        return true;
    m_host->progressStart(0, count, getTransProgressText(node, false, true), true);
    m_host->progressShow();
    if (!writer.writeTo(&run.book)) {
        if (writer.isCanceled())
            run.canceled = true;
        else
            run.error = writer.errorString();
        return false;
    }
    for (const QString& sheet : writer.sheetsWritten()) {
        if (!run.sheets.contains(sheet))
            run.sheets << sheet;
    }
    return true;
}

void NodeWalk::saveBeside(XlsxSaveJob& job, const QString& file)
{
    const QMetaObject::Connection cancel = connect(this, &NodeWalk::sigCanceled, &job, &XlsxSaveJob::sltCancel);
    m_host->progressStart(0, 1, tr("Saving %1").arg(file), false);
    // No share of a save can be told: the bar shows that it is busy.
    m_host->progressMaximum(0);
    m_host->progressShow();
    QEventLoop loop;
    connect(&job, &XlsxSaveJob::sigFinished, &loop, &QEventLoop::quit);
    job.start();
    while (job.isRunning()) {
        // The application is quitting: no loop runs any more. The save
        // stops at its next step and leaves the file as it was.
        if (loop.exec() < 0) {
            job.sltCancel();
            job.waitUntilDone();
            break;
        }
    }
    disconnect(cancel);
    m_host->progressHide();
}

void NodeWalk::finishExport(ExportRun& run, const QString& fileName)
{
    m_host->progressHide();
    const QString file = QDir::toNativeSeparators(fileName);
    const QString title = tr("Export Excel");
    if (!run.error.isEmpty()) {
        m_host->showBox(WalkHost::WarningBox, title,
                        QFileInfo::exists(fileName)
                            ? tr("The export failed: %1. %2 was left as it was.").arg(run.error, file)
                            : tr("The export failed: %1. No file was written.").arg(run.error));
        return;
    }
    if (run.canceled) {
        // Nothing was written: the workbook is saved only at the end.
        m_host->showBox(WalkHost::InformationBox, title,
                        QFileInfo::exists(fileName) ? tr("The export was cancelled; %1 was left as it was.").arg(file)
                                                    : tr("The export was cancelled; no file was written."));
        return;
    }
    if (run.sheets.isEmpty()) {
        m_host->showBox(WalkHost::WarningBox, tr("warning"), tr("The data is empty"));
        return;
    }
    if (run.book.isNewWorkbook())
        run.book.deleteWorkSheet(QStringLiteral("Sheet1"));
    const std::unique_ptr<XlsxSaveJob> job = run.book.saveJob();
    if (job)
        saveBeside(*job, file);
    if (job && job->isCanceled()) {
        m_host->showBox(WalkHost::InformationBox, title,
                        QFileInfo::exists(fileName) ? tr("The export was cancelled; %1 was left as it was.").arg(file)
                                                    : tr("The export was cancelled; no file was written."));
        return;
    }
    if (!job || !job->isSaved()) {
        m_host->showBox(WalkHost::WarningBox, tr("warning"),
                        tr("Can't save excel file") + QLatin1Char('\n')
                            + (job ? job->errorString() : run.book.errorString()));
        return;
    }
    m_host->showBox(WalkHost::InformationBox, title,
                    tr("Saved %n sheet(s) to %1.", nullptr, run.sheets.size()).arg(file));
}
