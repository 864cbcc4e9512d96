#include "Comm/CIOCOM_VelaN.h"
#include "Comm/HeartEvent.h"
#include "Comm/LogInfoDefineEvent.h"
#include "Comm/LoopInfoDefineEvent.h"
#include "Comm/RequestLogInfoEvent.h"
#include "Comm/RequestLoopInfoEvent.h"
#include "FakeVelaNPanel.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QtTest>

// The VelaN link on a real serial port (a pseudo-terminal) against the fake panel.
class tst_VelaNLink : public QObject
{
    Q_OBJECT
private:
    TempAppDir* m_app = nullptr;

    static comInfo settings(const QString& port)
    {
        return comInfo{port, QSerialPort::Baud9600, QSerialPort::Data8, QSerialPort::MarkParity, QSerialPort::OneStop};
    }

    // A link to the panel at `panelId` on `port`, opened.
    static bool openOn(CIOCOM_VelaN& link, int panelId, const QString& port)
    {
        link.setPanelId(panelId);
        link.setPanelType(CONTROLLER_VelaN);
        return link.open(QVariant::fromValue(settings(port)));
    }

    // The devices of a loop from `start` on, asked of the panel at `panelId`.
    static void askLoop(RequestLoopInfoEvent& request, int panelId, int loop, int start)
    {
        request.m_nPanelId = panelId;
        request.m_nLoopId = loop;
        request.m_nStartOneCode = start;
    }

    // The events one send brings back, taking their ownership.
    static QList<QSharedPointer<CfgEvent>> exchange(CIOCOM_VelaN& link, CfgEvent* event, int expected)
    {
        QSignalSpy spy(&link, &CIODevice::sendCfgEvent);
        link.sendEventToPanel(event);
        QList<QSharedPointer<CfgEvent>> events;
        QElapsedTimer clock;
        clock.start();
        while (spy.size() < expected && clock.elapsed() < 3000)
            QTest::qWait(10);
        QTest::qWait(50); // nothing more may follow
        for (const QList<QVariant>& args : spy)
            events.append(QSharedPointer<CfgEvent>(args.at(0).value<CfgEvent*>()));
        return events;
    }

private slots:
    void initTestCase()
    {
        m_app = new TempAppDir;
        QVERIFY(m_app->isValid());
    }
    void cleanupTestCase() { delete m_app; }

    void openFailsOnAMissingDevice()
    {
        CIOCOM_VelaN link;
        QVERIFY(!link.open(QVariant::fromValue(settings(m_app->filePath("no-such-tty")))));
        QVERIFY(!link.isOpen());
    }

    // A define and a request over the line; the answer carries 0xFF bytes,
    // which must arrive unchanged.
    void defineThenReadBack()
    {
        FakeVelaNPanel panel(3);
        QVERIFY(panel.start());
        CIOCOM_VelaN link;
        QVERIFY(openOn(link, 3, panel.portName()));
        QVERIFY(link.isOpen());

        auto* define = new LoopInfoDefineEvent;
        define->m_nPanelId = 3;
        define->m_nSerialId = 17;
        define->m_nLoopId = 1;
        define->m_nOneCode = 255;
        define->m_strDevCode = QStringLiteral("000255001");
        define->m_nDevType = 255;
        define->m_nProperty[0] = -1;
        define->m_strNote = QStringLiteral("Plant room \u00FF");
        QScopedPointer<CfgEvent> owned(define);
        QList<QSharedPointer<CfgEvent>> acks = exchange(link, define, 1);
        QCOMPARE(acks.size(), 1);
        auto heart = acks.first().dynamicCast<HeartEvent>();
        QVERIFY(heart);
        QCOMPARE(heart->m_nStatus, 0);
        QVERIFY(panel.hasDevice(1, 255));
        QCOMPARE(panel.device(1, 255).zone, 255);
        QCOMPARE(panel.frames().size(), 1);
        QCOMPARE(panel.droppedBytes(), 0);

        RequestLoopInfoEvent request;
        askLoop(request, 3, 1, 255);
        const auto answers = exchange(link, &request, 1);
        QCOMPARE(answers.size(), 1);
        auto device = answers.first().dynamicCast<LoopInfoDefineEvent>();
        QVERIFY(device);
        QCOMPARE(device->m_nOneCode, 255);
        QCOMPARE(device->m_strDevCode, QStringLiteral("000255255"));
        QCOMPARE(device->m_nDevType, -1);
        QCOMPARE(device->m_nProperty[0], -1);
        QCOMPARE(device->m_strNote.left(10), QStringLiteral("Plant room"));
        QCOMPARE(device->m_strNote.size(), 12);
    }

    // A page of ten log records arrives as one burst and gives ten events.
    void logPage()
    {
        FakeVelaNPanel panel(1);
        panel.setLogCount(14);
        QVERIFY(panel.start());
        CIOCOM_VelaN link;
        QVERIFY(openOn(link, 1, panel.portName()));
        QSignalSpy counts(&link, &CIODevice::sendCfgEventCount);

        RequestLogInfoEvent request;
        request.m_nPanelId = 1;
        request.m_nStartId = 11;
        const auto records = exchange(link, &request, 4);
        QCOMPARE(records.size(), 4);
        QCOMPARE(counts.first().first().toInt(), 4);
        auto last = records.last().dynamicCast<LogInfoDefineEvent>();
        QVERIFY(last);
        QCOMPARE(last->m_strRecordName, QStringLiteral("!FIRE!"));
        QCOMPARE(last->m_strDeviceNumber, QStringLiteral("00101403"));
    }

    // A link closed while it writes leaves its frame cut short on the line,
    // here one whose last byte would read as an address with a long length.
    // The panel drops it, and the next link's request, after its pause, is
    // answered.
    void frameCutByACloseLeavesTheLineUsable()
    {
        FakeVelaNPanel panel(1);
        FakeVelaNPanel::Device d;
        d.type = 11;
        d.note = QByteArray("Room 1");
        panel.setDevice(2, 1, d);
        QVERIFY(panel.start());
        const QByteArray cut = QByteArray::fromHex("21071fd50201"); // loop 2 from address 1, no sum
        {
            QFile line(panel.portName());
            QVERIFY(line.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            QCOMPARE(line.write(cut), qint64(cut.size()));
        }
        QTRY_COMPARE(panel.arrivals().size(), cut.size());

        CIOCOM_VelaN link;
        QVERIFY(openOn(link, 1, panel.portName()));
        RequestLoopInfoEvent request;
        askLoop(request, 1, 2, 1);
        const auto answers = exchange(link, &request, 1);
        QCOMPARE(answers.size(), 1);
        const auto device = answers.first().dynamicCast<LoopInfoDefineEvent>();
        QVERIFY(device);
        QCOMPARE(device->m_nDevType, 11);
        QCOMPARE(panel.frames().size(), 1);
        QCOMPARE(panel.droppedBytes(), cut.size());
    }
};

QTEST_GUILESS_MAIN(tst_VelaNLink)
#include "tst_VelaNLink.moc"
