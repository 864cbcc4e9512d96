#ifndef CIOUDP_H
#define CIOUDP_H

#include "Comm/CIODevice.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QString>

class HeartEvent;
class QUdpSocket;

// The link to a network panel (type 241): events travel in their text form,
// one per datagram, to the panel port 8092 from the local port 8093.
//
// The panel's address is not configured. A heartbeat is broadcast and for
// 3000 ms every answer is collected; the one panel that reports maintenance
// mode becomes the target of all further events. Once a panel is known,
// datagrams from any other address are dropped. A heartbeat that echoes no
// heartbeat of the running search (a late answer of an earlier run) takes
// no part in its verdict.
class CIOUDP : public CIODevice
{
    Q_OBJECT
public:
    static const quint16 LocalPort = 8093;
    static const quint16 PanelPort = 8092;
    static const int SearchWindowMs = 3000;
    // The window of the searches started from now on: SearchWindowMs unless
    // set. Tests of what happens after a panel was found (not of the search)
    // set a short one; 0 or less gives SearchWindowMs again.
    static int searchWindowMs();
    static void setSearchWindowMs(int ms);

    CIOUDP();
    ~CIOUDP() override;

    // var holds the local QHostAddress to bind; a null address binds every
    // IPv4 address.
    bool open(QVariant var) override;
    bool isOpen() override;
    bool close() override;
    // A heartbeat is broadcast and starts a search; every other event goes to
    // the panel found, or nowhere while none is known.
    void sendEventToPanel(CfgEvent* event) override;

    // The verdict of a search is delivered as its window ends: its age is
    // that of the found panel's last datagram in the window.
    qint64 answerAge() const override { return m_nAnswerAge; }

    void sendUDPData(QString str, bool bIsBroadCast);
    void handleRevData(QString strQuery);

public slots:
    void readyRead();
    void erro();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // A maintenance heartbeat collected by the search.
    struct SearchAnswer {
        QHostAddress address;
        int panelId;
        int serial;
        int version;
        int status;
    };

    // A datagram collected by the search, with when it came (m_clock).
    struct Heard {
        QHostAddress from;
        QString text;
        qint64 at;
    };

    void endSearch();
    // When the search last heard `address` (m_clock), or now.
    qint64 lastHeardFrom(const QHostAddress& address) const;
    // True for a heartbeat that answers a heartbeat of the running search.
    bool isSearchAnswer(const HeartEvent* heart) const;
    QList<SearchAnswer> askedPanelFirst(const QList<SearchAnswer>& maintained) const;

    QUdpSocket* m_recvSocket = nullptr;
    QHostAddress m_revIP;
    QHostAddress m_panelIP;
    int m_nCheckTimer = 0;
    QList<Heard> m_panels;
    QElapsedTimer m_clock;
    qint64 m_nAnswerAge = 0;
    // Serial numbers of the heartbeats broadcast by the running search.
    QList<int> m_searchSerials;
};

#endif // CIOUDP_H
