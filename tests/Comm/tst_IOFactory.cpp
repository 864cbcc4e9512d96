#include "COM/global.h"
#include "Comm/CIOCOM_Lumo8.h"
#include "Comm/CIOCOM_VelaN.h"
#include "Comm/CIOUDP.h"
#include "Comm/HeartEvent.h"
#include "Comm/IOFactory.h"
#include "FakeLumo8Panel.h"
#include "FakeUdpPanel.h"
#include "TestSupport.h"

#include <QLockFile>
#include <QNetworkDatagram>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

class tst_IOFactory : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void serialLinkIsReplacedAndClosed();
    void serialOpenFailureGivesNone();
    void udpLinkIsKeptPerAddress();
    void keptUdpLinkClosedBySerialRequestIsReopened();
    void unknownPanelTypeGivesNone();

private:
    static QVariant com(const QString& port);
    static QVariant host(const char* address) { return QVariant::fromValue(QHostAddress(QString::fromLatin1(address))); }

    QScopedPointer<TempAppDir> m_app;
    QSharedPointer<QLockFile> m_ports; // the UDP ports, against the tests of other build trees
};

void tst_IOFactory::initTestCase()
{
    m_ports = FakeUdpPanel::lockPorts();
    QVERIFY2(m_ports, qPrintable(FakeUdpPanel::lockError()));
    m_app.reset(new TempAppDir);
    QVERIFY(m_app->isValid());
}

QVariant tst_IOFactory::com(const QString& port)
{
    return QVariant::fromValue(comInfo{port, QSerialPort::Baud9600, QSerialPort::Data8,
                                       QSerialPort::MarkParity, QSerialPort::OneStop});
}

void tst_IOFactory::serialLinkIsReplacedAndClosed()
{
    FakeLumo8Panel panel(1);
    QVERIFY(panel.isValid());
    IOFactory factory;

    IOPTR first = factory.initIO(com(panel.portName()), CONTROLLER_Lumo8);
    QVERIFY(first);
    QVERIFY(qobject_cast<CIOCOM_Lumo8*>(first.data()));
    QVERIFY(first->isOpen());
    // While it is open nobody else gets the port...
    CIOCOM_Lumo8 intruder;
    QVERIFY(!intruder.open(com(panel.portName())));

    // ...so the second request can only open it because the first link was closed.
    IOPTR second = factory.initIO(com(panel.portName()), CONTROLLER_Lumo8);
    QVERIFY(second);
    QVERIFY(second != first);
    QVERIFY(!first->isOpen());
    QVERIFY(second->isOpen());

    IOPTR vela = factory.initIO(com(panel.portName()), CONTROLLER_VelaN);
    QVERIFY(vela);
    QVERIFY(qobject_cast<CIOCOM_VelaN*>(vela.data()));
    QVERIFY(!second->isOpen());
    QVERIFY(vela->isOpen());
}

void tst_IOFactory::serialOpenFailureGivesNone()
{
    IOFactory factory;
    QTest::ignoreMessage(QtDebugMsg, "Can't init COM");
    QVERIFY(!factory.initIO(com(m_app->filePath(QStringLiteral("no-such-port"))), CONTROLLER_Lumo8));
}

void tst_IOFactory::udpLinkIsKeptPerAddress()
{
    IOFactory factory;
    IOPTR first = factory.initIO(host("127.0.0.1"), Lumox_LPCB);
    QVERIFY(first);
    QVERIFY(qobject_cast<CIOUDP*>(first.data()));
    QCOMPARE(factory.initIO(host("127.0.0.1"), Lumox_LPCB), first);

    IOPTR other = factory.initIO(host("127.0.0.2"), Lumox_LPCB);
    QVERIFY(other);
    QVERIFY(other != first);
    QCOMPARE(factory.initIO(host("127.0.0.1"), Lumox_LPCB), first);
    QVERIFY(first->isOpen());
    QVERIFY(other->isOpen());
}

void tst_IOFactory::keptUdpLinkClosedBySerialRequestIsReopened()
{
    FakeLumo8Panel panel(1);
    IOFactory factory;
    IOPTR udp = factory.initIO(host("127.0.0.1"), Lumox_LPCB);
    QVERIFY(udp);
    QVERIFY(factory.initIO(com(panel.portName()), CONTROLLER_Lumo8));
    QVERIFY(!udp->isOpen());

    IOPTR again = factory.initIO(host("127.0.0.1"), Lumox_LPCB);
    QCOMPARE(again, udp);
    QVERIFY(again->isOpen());

    // And it sends: its search heartbeat reaches the panel port.
    QUdpSocket listener;
    QVERIFY(listener.bind(QHostAddress::AnyIPv4, CIOUDP::PanelPort,
                          QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
    HeartEvent heart;
    heart.m_nPanelId = 1;
    again->sendEventToPanel(&heart);
    QTRY_VERIFY_WITH_TIMEOUT(listener.hasPendingDatagrams(), 2000);
    QVERIFY(listener.receiveDatagram().data().contains("999"));
}

void tst_IOFactory::unknownPanelTypeGivesNone()
{
    FakeLumo8Panel panel(1);
    IOFactory factory;
    IOPTR current = factory.initIO(com(panel.portName()), CONTROLLER_Lumo8);
    QVERIFY(current);
    QVERIFY(!factory.initIO(com(panel.portName()), 20));
    QVERIFY(!factory.initIO(host("127.0.0.1"), 0));
    QVERIFY(current->isOpen()); // the current link was left alone
}

QTEST_GUILESS_MAIN(tst_IOFactory)
#include "tst_IOFactory.moc"
