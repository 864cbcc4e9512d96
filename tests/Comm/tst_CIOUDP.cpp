#include "COM/global.h"
#include "Comm/CIOUDP.h"
#include "Comm/HeartEvent.h"
#include "Comm/LoopInfoDefineEvent.h"
#include "Comm/RequestCardInfoEvent.h"
#include "FakeUdpPanel.h"

#include <QElapsedTimer>
#include <QLockFile>
#include <QUdpSocket>
#include <QtTest>

namespace {

const QHostAddress Loopback(QStringLiteral("127.0.0.1"));

// What the link emitted: one line per answer, "code type serial panel status".
struct Answers : QObject {
    struct Answer {
        eumCONNECTERROR code;
        int type;      // 0 for a null event
        int serial;
        int panelId;
        int status;    // heartbeat status, -1 otherwise
    };
    QList<Answer> list;
    QElapsedTimer clock;

    explicit Answers(CIOUDP* link)
    {
        clock.start();
        connect(link, &CIODevice::sendCfgEvent, this, [this](CfgEvent* event, eumCONNECTERROR code) {
            Answer a{code, 0, -1, -1, -1};
            if (event) {
                a.type = event->type();
                a.serial = event->m_nSerialId;
                a.panelId = event->m_nPanelId;
                if (event->type() == CfgEvent::Heart)
                    a.status = static_cast<HeartEvent*>(event)->m_nStatus;
            }
            list << a;
            delete event;
        });
    }
};

HeartEvent* heart(int serial, int panelId)
{
    HeartEvent* event = new HeartEvent;
    event->m_nSerialId = serial;
    event->m_nPanelId = panelId;
    return event;
}

void sendAndFree(CIOUDP& link, CfgEvent* event)
{
    link.sendEventToPanel(event);
    delete event;
}

} // namespace

class tst_CIOUDP : public QObject
{
    Q_OBJECT
private:
    QSharedPointer<QLockFile> m_ports;

private slots:
    void initTestCase()
    {
        CfgEvent::registerMetaTypes();
        m_ports = FakeUdpPanel::lockPorts();
        QVERIFY2(m_ports, qPrintable(FakeUdpPanel::lockError()));
    }

    // A found panel gets every further event as its exact text, its answers
    // come back with their serial numbers, a stranger is not heard, and a
    // heartbeat of status 4 is a refusal. A second heartbeat during the
    // search is broadcast again but does not prolong the search.
    void searchFindsOnePanelThenTalksToItAlone()
    {
        FakeUdpPanel panel(5);
        QVERIFY(panel.start());
        CIOUDP link;
        QVERIFY(link.open(QVariant::fromValue(Loopback)));
        Answers answers(&link);

        sendAndFree(link, heart(12, 5));
        QTest::qWait(1000);
        sendAndFree(link, heart(13, 5));
        QTRY_COMPARE_WITH_TIMEOUT(answers.list.size(), 1, 5000);
        QVERIFY(answers.clock.elapsed() < 3900);
        QCOMPARE(panel.receivedTexts(), (QStringList{"@12#5#999#0$0", "@13#5#999#0$0"}));
        const Answers::Answer found = answers.list.first();
        QCOMPARE(found.code, CE_SUCCESS);
        QCOMPARE(found.type, int(CfgEvent::Heart));
        QCOMPARE(found.serial, 13); // the later maintenance answer wins
        QCOMPARE(found.panelId, 5);
        QCOMPARE(found.status, 0);

        panel.clearReceived();
        LoopInfoDefineEvent* dev = new LoopInfoDefineEvent;
        dev->m_nSerialId = 14;
        dev->m_nPanelId = 5;
        dev->m_nLoopId = 1;
        dev->m_nOneCode = 2;
        dev->m_strDevCode = QStringLiteral("000012007");
        dev->m_nDevType = 3;
        dev->m_strNote = QStringLiteral("Hall $1 #2 @3");
        dev->m_nProperty[3] = 129;
        dev->m_nIsOnline = 1;
        dev->m_strSpec = QStringLiteral("OPT-1");
        sendAndFree(link, dev);
        QTRY_COMPARE(answers.list.size(), 2);
        QCOMPARE(panel.receivedTexts(),
                 QStringList{QString::fromUtf8("@14#5#101#1$2$000012007$3$Hall \b1 \a2 \t3$0$0$0$129$0$1$OPT-1")});
        QCOMPARE(answers.list.at(1).code, CE_SUCCESS);
        QCOMPARE(answers.list.at(1).serial, 14);
        QCOMPARE(panel.records(101).size(), 1);

        // A stranger's datagram is dropped once a panel is known.
        panel.sendFrom(QHostAddress(QStringLiteral("127.0.0.3")), "@15#5#999#0$0");
        QTest::qWait(200);
        QCOMPARE(answers.list.size(), 2);

        // The panel refuses: the heartbeat of status 4 is reported as such.
        panel.setMode(FakeUdpPanel::Refuse);
        RequestCardInfoEvent* request = new RequestCardInfoEvent;
        request->m_nSerialId = 16;
        request->m_nPanelId = 5;
        sendAndFree(link, request);
        QTRY_COMPARE(answers.list.size(), 3);
        QCOMPARE(panel.receivedTexts().last(), QStringLiteral("@16#5#15#"));
        QCOMPARE(answers.list.at(2).code, CE_ExistFail);
        QCOMPARE(answers.list.at(2).status, 4);
        QCOMPARE(answers.list.at(2).serial, 16);
    }

    void searchOutcomes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("repeats");
        QTest::addColumn<int>("voiceStatus"); // a second panel at 127.0.0.2; -1: none
        QTest::addColumn<QByteArray>("strangerDuringSearch");
        QTest::addColumn<bool>("stray");  // the panel also sends a heartbeat of an earlier search
        QTest::addColumn<int>("asked");   // the panel id the link asks for; 0: any
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("found");   // the verdict's panel id on success

        QTest::newRow("same panel answers twice")
            << int(FakeUdpPanel::Normal) << 2 << -1 << QByteArray() << false << 0 << int(CE_SUCCESS) << 5;
        QTest::newRow("two panels in maintenance")
            << int(FakeUdpPanel::Normal) << 1 << 0 << QByteArray() << false << 0 << int(CE_NOTONE) << -1;
        QTest::newRow("nobody answers")
            << int(FakeUdpPanel::Silent) << 1 << -1 << QByteArray() << false << 0 << int(CE_NOTONE) << -1;
        QTest::newRow("no panel in maintenance")
            << int(FakeUdpPanel::NotInMaintain) << 1 << 1 << QByteArray() << false << 0
            << int(CE_NOTINMAINTAIN) << -1;
        QTest::newRow("answers hold no heartbeat")
            << int(FakeUdpPanel::Silent) << 1 << -1 << QByteArray("@3#5#15#") << false << 0
            << int(CE_NOTINMAINTAIN) << -1;
        // Answers that do not belong to this search leave its verdict alone.
        QTest::newRow("heartbeat of an earlier search after the answer")
            << int(FakeUdpPanel::Normal) << 1 << -1 << QByteArray() << true << 5 << int(CE_SUCCESS) << 5;
        QTest::newRow("only a heartbeat of an earlier search")
            << int(FakeUdpPanel::Silent) << 1 << -1 << QByteArray("@77#6#999#0$0") << false << 0
            << int(CE_NOTONE) << -1;
        QTest::newRow("another panel in maintenance besides the one asked for")
            << int(FakeUdpPanel::Normal) << 1 << 0 << QByteArray() << false << 5 << int(CE_SUCCESS) << 5;
        // Without the asked panel the other stays, for the engine to name it.
        QTest::newRow("only another panel in maintenance")
            << int(FakeUdpPanel::NotInMaintain) << 1 << 0 << QByteArray() << false << 5 << int(CE_SUCCESS)
            << 6;
    }

    void searchOutcomes()
    {
        QFETCH(int, mode);
        QFETCH(int, repeats);
        QFETCH(int, voiceStatus);
        QFETCH(QByteArray, strangerDuringSearch);
        QFETCH(bool, stray);
        QFETCH(int, asked);
        QFETCH(int, code);
        QFETCH(int, found);

        FakeUdpPanel panel(5);
        panel.setMode(FakeUdpPanel::Mode(mode));
        panel.setSearchRepeats(repeats);
        panel.setStraySearchAnswer(stray);
        if (voiceStatus >= 0)
            panel.addSearchVoice(QHostAddress(QStringLiteral("127.0.0.2")), 6, voiceStatus);
        QVERIFY(panel.start());
        CIOUDP link;
        QVERIFY(link.open(QVariant::fromValue(Loopback)));
        link.setPanelId(asked);
        Answers answers(&link);

        sendAndFree(link, heart(1, 5));
        if (!strangerDuringSearch.isEmpty()) {
            QTest::qWait(300);
            panel.sendFrom(QHostAddress(QStringLiteral("127.0.0.2")), strangerDuringSearch);
        }
        QTRY_COMPARE_WITH_TIMEOUT(answers.list.size(), 1, 5000);
        QVERIFY(answers.clock.elapsed() >= 2800); // a coarse timer may fire 5% early
        QCOMPARE(int(answers.list.first().code), code);
        if (code == CE_SUCCESS) {
            QCOMPARE(answers.list.first().serial, 1); // the engine counts it against its heartbeat
            QCOMPARE(answers.list.first().panelId, found);
        } else {
            QCOMPARE(answers.list.first().type, 0); // null event
            // No target was set: a define goes nowhere.
            panel.clearReceived();
            LoopInfoDefineEvent* dev = new LoopInfoDefineEvent;
            sendAndFree(link, dev);
            QTest::qWait(200);
            QVERIFY(panel.receivedTexts().isEmpty());
        }
    }

    // A search set shorter (as tests of found panels set it) ends after
    // that window with the same verdict; set back, it is the 3 s again.
    void shorterSearchWindowKeepsTheVerdict()
    {
        FakeUdpPanel panel(5);
        QVERIFY(panel.start());
        CIOUDP::setSearchWindowMs(600);
        CIOUDP link;
        QVERIFY(link.open(QVariant::fromValue(Loopback)));
        Answers answers(&link);
        sendAndFree(link, heart(1, 5));
        QTRY_COMPARE_WITH_TIMEOUT(answers.list.size(), 1, 5000);
        const qint64 ms = answers.clock.elapsed();
        CIOUDP::setSearchWindowMs(0);
        QVERIFY2(ms >= 570 && ms < CIOUDP::SearchWindowMs, qPrintable(QString::number(ms)));
        QCOMPARE(answers.list.first().code, CE_SUCCESS);
        QCOMPARE(answers.list.first().panelId, 5);
        QCOMPARE(CIOUDP::searchWindowMs(), int(CIOUDP::SearchWindowMs));
    }

    // Without a search nothing is sent but heartbeats; what arrives is
    // read at once, up to a zero byte, and garbage yields nothing.
    void openLinkWithoutPanel()
    {
        FakeUdpPanel panel(5);
        QVERIFY(panel.start());
        CIOUDP link;
        QVERIFY(link.open(QVariant::fromValue(Loopback)));
        QVERIFY(link.isOpen());
        Answers answers(&link);

        sendAndFree(link, new LoopInfoDefineEvent);
        QTest::qWait(200);
        QVERIFY(panel.receivedTexts().isEmpty());

        panel.sendFrom(Loopback, QByteArray("@7#2#999#0$4\0@8#2#999#0$0", 26));
        QTRY_COMPARE(answers.list.size(), 1);
        QCOMPARE(answers.list.first().serial, 7);
        QCOMPARE(answers.list.first().code, CE_ExistFail);

        panel.sendFrom(Loopback, QByteArray("@#\xff\xfe$$@@##9#999"));
        panel.sendFrom(Loopback, QByteArray());
        panel.sendFrom(Loopback, "@1#2#3#4");
        QTest::qWait(200);
        QCOMPARE(answers.list.size(), 1);

        QVERIFY(link.close());
        QVERIFY(!link.isOpen());
    }

    void nullAddressBindsEveryIPv4Address()
    {
        CIOUDP link;
        QVERIFY(link.open(QVariant()));
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        Answers answers(&link);
        probe.writeDatagram("@3#1#999#0$0", QHostAddress(QStringLiteral("127.0.0.1")), CIOUDP::LocalPort);
        QTRY_COMPARE(answers.list.size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_CIOUDP)
#include "tst_CIOUDP.moc"
