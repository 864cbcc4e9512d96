/*
 * Finds one panel in maintenance mode by broadcast, then exchanges text datagrams with it alone. A
 * heartbeat clears the known address and starts a timer; while that runs, readyRead only stores
 * what arrives in m_panels. When it fires, endSearch parses the stored texts and either sets
 * m_panelIP and delivers a heartbeat, or delivers a null event with the reason. With the timer
 * stopped, readyRead passes each accepted text straight to handleRevData. A search must come
 * before other events, which are dropped while m_panelIP is null.
 */
#include "Comm/CIOUDP.h"

#include "COM/CGlobal.h"
#include "COM/global.h"

#include "Comm/HeartEvent.h"

#include <QDebug>
#include <QTimerEvent>
#include <QUdpSocket>

namespace {

// A received datagram is text up to its first zero byte.
QString datagramText(const QByteArray& datagram)
{
    const int zero = datagram.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? datagram : datagram.left(zero));
}

} // namespace

CIOUDP::CIOUDP()
{
    m_clock.start();
}

CIOUDP::~CIOUDP()
{
    close();
    m_panelIP = QHostAddress();
    m_revIP = QHostAddress();
    m_panels.clear();
}

bool CIOUDP::open(QVariant var)
{
    QHostAddress addr = var.canConvert<QHostAddress>() ? var.value<QHostAddress>() : QHostAddress();
    if (addr.isNull()) {
        qDebug() << "CIOUDP::open addr == QHostAddress::Null";
        addr = QHostAddress(QHostAddress::AnyIPv4);
    } else {
        qDebug() << "CIOUDP::open addr =" << addr;
    }
    close();
    m_recvSocket = new QUdpSocket(this);
    const bool bound = m_recvSocket->bind(addr, LocalPort,
                                          QAbstractSocket::ShareAddress
                                              | QAbstractSocket::ReuseAddressHint);
    connect(m_recvSocket, &QUdpSocket::readyRead, this, &CIOUDP::readyRead);
    connect(m_recvSocket, &QUdpSocket::errorOccurred, this, &CIOUDP::erro);
    return bound;
}

bool CIOUDP::isOpen()
{
    return m_recvSocket != nullptr;
}

bool CIOUDP::close()
{
    if (m_recvSocket) {
        // This can run inside one of the socket's own signals, so the socket is cut off at once
        // and its deletion left to the event loop.
        disconnect(m_recvSocket, nullptr, this, nullptr);
        m_recvSocket->deleteLater();
        m_recvSocket = nullptr;
    }
    // A search stopped here gives no verdict, since endSearch is reached only through the timer.
    if (m_nCheckTimer != 0) {
        killTimer(m_nCheckTimer);
        m_nCheckTimer = 0;
    }
    return true;
}

void CIOUDP::sendEventToPanel(CfgEvent* event)
{
    if (!event)
        return;
    const bool heart = event->type() == CfgEvent::Heart;
    if (heart) {
        // The answers of this search echo the serial numbers of its heartbeats.
        if (m_nCheckTimer == 0)
            m_searchSerials.clear();
        // Heartbeats repeated while the window runs join the same search, so an echo of any of
        // them counts. This must precede sendUDPData, which starts the timer that the test above
        // relies on.
        m_searchSerials.append(event->m_nSerialId);
    }
    sendUDPData(event->toString(), heart);
}

namespace {
int g_searchWindowMs = CIOUDP::SearchWindowMs;
}

int CIOUDP::searchWindowMs()
{
    return g_searchWindowMs;
}

void CIOUDP::setSearchWindowMs(int ms)
{
    g_searchWindowMs = ms > 0 ? ms : SearchWindowMs;
}

void CIOUDP::sendUDPData(QString str, bool bIsBroadCast)
{
    const QByteArray datagram = str.toUtf8();
    qDebug() << "CIOUDP::sendUDPData=====str:" << bIsBroadCast << str << datagram.toHex();
    if (!m_recvSocket)
        return;
    if (bIsBroadCast) {
        // Every broadcast starts over: the panel is chosen again by the search.
        m_panelIP = QHostAddress();
        m_revIP = QHostAddress();
        // A repeated broadcast does not extend the window: the timer keeps running from the first
        // one.
        m_recvSocket->writeDatagram(datagram, QHostAddress(QHostAddress::Broadcast), PanelPort);
        if (m_nCheckTimer == 0)
            m_nCheckTimer = startTimer(searchWindowMs());
        return;
    }
    qDebug() << "CIOUDP::sendUDPData=====strIP:" << m_panelIP;
    if (m_panelIP.isNull())
        return;
    m_recvSocket->writeDatagram(datagram, m_panelIP, PanelPort);
}

void CIOUDP::readyRead()
{
    // The socket may go while signals are handled (close from a receiver).
    while (m_recvSocket && m_recvSocket->hasPendingDatagrams()) {
        const qint64 pending = m_recvSocket->pendingDatagramSize();
        QByteArray datagram(int(qMax<qint64>(pending, 0)), '\0');
        QHostAddress sender;
        const qint64 size = m_recvSocket->readDatagram(datagram.data(), datagram.size(), &sender);
        if (size < 0)
            continue;
        datagram.truncate(int(size));
        m_revIP = sender;
        const QString str = datagramText(datagram);
        qDebug() << "CIOUDP::readyRead=====str:" << str << m_revIP << m_panelIP;
        // The tolerant comparison lets an IPv4 address match its IPv6-mapped form, which a socket
        // may report for the same sender.
        if (!m_panelIP.isNull() && !m_panelIP.isEqual(m_revIP, QHostAddress::TolerantConversion))
            continue; // not the panel found by the search
        qDebug() << "CIOUDP::readyRead=====1";
        // During a search m_panelIP is null, so every sender gets this far. Parsing waits for the
        // end of the window, because the verdict depends on all answers together.
        if (m_nCheckTimer != 0) {
            qDebug() << "CIOUDP::readyRead=====add m_panels";
            m_panels.append({m_revIP, str, m_clock.elapsed()});
        } else {
            qDebug() << "CIOUDP::readyRead=====handleRevData";
            handleRevData(str);
        }
    }
}

void CIOUDP::handleRevData(QString strQuery)
{
    qDebug() << "CIOUDP::handleRevData======strQuery:" << strQuery;
    m_nAnswerAge = 0;
    const QList<CfgEvent*> events = CfgEvent::Factory(strQuery);
    for (CfgEvent* event : events) {
        eumCONNECTERROR code = CE_SUCCESS;
        if (event->type() == CfgEvent::Heart) {
            const int status = static_cast<HeartEvent*>(event)->m_nStatus;
            qDebug() << "CIOUDP::handleRevData======heart status:" << status;
            // The heartbeat is still delivered with this code, so the receiver gets and owns an
            // event here, unlike with the failed search verdicts.
            if (status == 4)
                code = CE_ExistFail;
        }
        deliverAnswer(event, code);
    }
}

void CIOUDP::timerEvent(QTimerEvent* event)
{
    if (m_nCheckTimer == 0 || event->timerId() != m_nCheckTimer)
        return;
    qDebug() << "CIOUDP::timerEvent=====m_nCheckTimer";
    // Qt timers repeat, so it is killed to fire once. The id is zeroed before endSearch so that a
    // receiver of the verdict can start a new search with a window of its own.
    killTimer(m_nCheckTimer);
    m_nCheckTimer = 0;
    endSearch();
}

// Verdicts by example: one address with status 0 gives CE_SUCCESS; answers with other statuses
// only give CE_NOTINMAINTAIN; two addresses with status 0, or silence, give CE_NOTONE.
void CIOUDP::endSearch()
{
    QList<SearchAnswer> maintained;
    bool collected = false;
    for (const auto& answer : qAsConst(m_panels)) {
        const QList<CfgEvent*> events = CfgEvent::Factory(answer.text);
        qDebug() << "CIOUDP::timerEvent=====1:" << answer.from << events.size();
        // A datagram made only of heartbeats of another search (another run,
        // another sender) is no answer to this one.
        bool stray = !events.isEmpty();
        for (CfgEvent* parsed : events) {
            if (parsed->type() != CfgEvent::Heart) {
                stray = false;
            } else {
                const HeartEvent* heart = static_cast<HeartEvent*>(parsed);
                qDebug() << "CIOUDP::timerEvent=====2:" << heart->m_nStatus;
                if (!isSearchAnswer(heart)) {
                    qDebug() << "CIOUDP::timerEvent=====stray heartbeat ignored:" << answer.from
                             << heart->m_nSerialId;
                } else {
                    stray = false;
                    if (heart->m_nStatus == 0)
                        maintained.append({answer.from, heart->m_nPanelId, heart->m_nSerialId,
                                           heart->m_nVersion, heart->m_nStatus});
                }
            }
            // The parsed events never leave this function; what the verdict needs was copied into
            // maintained.
            delete parsed;
        }
        // A text that yields no events also counts as collected, because stray starts false for
        // it.
        collected = collected || !stray;
    }
    maintained = askedPanelFirst(maintained);
    QList<QHostAddress> unique;
    for (const SearchAnswer& found : qAsConst(maintained)) {
        // A panel that answered several heartbeats counts once, so repeats do not turn one panel
        // into CE_NOTONE.
        if (!unique.contains(found.address))
            unique.append(found.address);
    }
    qDebug() << "CIOUDP::timerEvent=====m_maintainPanels.count():" << unique.size();

    // Must be worked out before m_panels is cleared, since lastHeardFrom searches it. With the
    // clock at 10000 and the panel's last datagram at 9200, the age is 800 ms.
    m_nAnswerAge = unique.size() == 1 ? m_clock.elapsed() - lastHeardFrom(unique.first()) : 0;
    m_panels.clear();
    if (collected && maintained.isEmpty()) {
        qDebug() << "CIOUDP::timerEvent=====3:";
        deliverAnswer(nullptr, CE_NOTINMAINTAIN);
        return;
    }
    if (unique.size() == 1) {
        // Set before the delivery, so that a receiver can send its next event to the panel from
        // within the signal.
        m_panelIP = unique.first();
        qDebug() << "CIOUDP::timerEvent=====set m_panelIP:" << m_panelIP << unique;
        qDebug() << "CIOUDP::timerEvent=====5:";
        // A later maintenance heartbeat of the panel overwrites an earlier one.
        const SearchAnswer& last = maintained.last();
        HeartEvent* result = new HeartEvent;
        result->m_nPanelId = last.panelId;
        result->m_nSerialId = last.serial;
        result->m_nVersion = last.version;
        result->m_nStatus = last.status;
        deliverAnswer(result, CE_SUCCESS);
        return;
    }
    qDebug() << "CIOUDP::timerEvent=====CE_NOTONE:";
    deliverAnswer(nullptr, CE_NOTONE);
}

qint64 CIOUDP::lastHeardFrom(const QHostAddress& address) const
{
    qint64 last = -1;
    for (const Heard& heard : m_panels) {
        if (heard.from.isEqual(address, QHostAddress::TolerantConversion))
            last = qMax(last, heard.at);
    }
    return last < 0 ? m_clock.elapsed() : last;
}

bool CIOUDP::isSearchAnswer(const HeartEvent* heart) const
{
    // With no serial recorded, as when sendUDPData itself starts the first broadcast, every
    // heartbeat is accepted.
    return m_searchSerials.isEmpty() || m_searchSerials.contains(heart->m_nSerialId);
}

QList<CIOUDP::SearchAnswer> CIOUDP::askedPanelFirst(const QList<SearchAnswer>& maintained) const
{
    // Outside the network mode only the panel asked for is wanted: once it
    // has answered, another panel in maintenance does not change the verdict.
    // Without its answer the others stay, so that the engine can name the
    // panel that did answer.
    if (m_nPanelId == 0 || CGlobal::instance()->getNetMode())
        return maintained;
    QList<SearchAnswer> asked;
    for (const SearchAnswer& found : maintained) {
        if (found.panelId == m_nPanelId)
            asked.append(found);
    }
    // With panel 5 asked for, answers from 5 and 7 shrink to those of 5, while an answer from 7
    // alone is kept. The order of arrival is preserved, which endSearch needs to take the latest
    // heartbeat.
    return asked.isEmpty() ? maintained : asked;
}

void CIOUDP::erro()
{
    // Reports only errors signalled by the current socket; a direct call has no sender and does
    // nothing.
    if (sender() != m_recvSocket || !m_recvSocket)
        return;
    qDebug() << "recv socket error:" << m_recvSocket->error() << m_recvSocket->errorString();
}
