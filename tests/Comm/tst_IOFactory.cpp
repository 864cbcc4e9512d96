#include "COM/global.h"
#include "Comm/CIOCOM_Lumo8.h"
#include "Comm/CIOCOM_VelaN.h"
#include "Comm/CIOUDP.h"
#include "Comm/HeartEvent.h"
#include "Comm/IOFactory.h"
#include "FakeLumo8Panel.h"
#include "FakeUdpPanel.h"
#include "PortFiles.h"
#include "SerialPortHolder.h"
#include "TestSupport.h"
#include "Comm/PortHolder.h"

#include <QLockFile>
#include <QNetworkDatagram>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

class tst_IOFactory : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void serialLinkIsReplacedAndClosed();
    void serialOpenFailureGivesNone();
    void releaseClosesThePortTheEngineStillHolds();
    void refusedOpenSaysWhy_data();
    void refusedOpenSaysWhy();
    void holderSeenByItsDescriptor();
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

// The port and its lock file go at release() and with the factory, also
// while another owner (the engine) still holds the link object.
void tst_IOFactory::releaseClosesThePortTheEngineStillHolds()
{
    FakeLumo8Panel panel(1);
    QVERIFY(panel.isValid());
    const QString port = panel.portName();
    const int panelsOwn = descriptorsOn(port);
    IOPTR engine;
    {
        IOFactory factory;
        engine = factory.initIO(com(port), CONTROLLER_Lumo8);
        QVERIFY(engine && engine->isOpen());
        QCOMPARE(descriptorsOn(port), panelsOwn + 1);
        QVERIFY(!portLockFiles(port).isEmpty());

        factory.release();
        QVERIFY(!engine->isOpen());
        QCOMPARE(descriptorsOn(port), panelsOwn);
        QCOMPARE(portLockFiles(port), QStringList());
        {
            SerialPortHolder other(port);
            QVERIFY2(other.holds(), qPrintable(other.errorText()));
        }

        engine = factory.initIO(com(port), CONTROLLER_Lumo8);
        QVERIFY(engine && engine->isOpen());
        factory.releaseLater();
        QVERIFY(engine->isOpen());
        QTRY_VERIFY(!engine->isOpen());

        engine = factory.initIO(com(port), CONTROLLER_Lumo8);
        QVERIFY(engine && engine->isOpen());
    }
    QVERIFY(!engine->isOpen());
    QCOMPARE(descriptorsOn(port), panelsOwn);
    QCOMPARE(portLockFiles(port), QStringList());
}

// An open that fails says which port and why; another program holding the
// port is named by its process.
void tst_IOFactory::refusedOpenSaysWhy_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("held by another program") << true;
    QTest::newRow("no such device") << false;
}

void tst_IOFactory::refusedOpenSaysWhy()
{
    QFETCH(bool, held);
    FakeLumo8Panel panel(1);
    QVERIFY(panel.isValid());
    const QString port = held ? panel.portName() : QStringLiteral("/dev/qov-no-such-port");
    std::unique_ptr<SerialPortHolder> other;
    if (held) {
        other.reset(new SerialPortHolder(port));
        QVERIFY2(other->holds(), qPrintable(other->errorText()));
    }
    IOFactory factory;
    QTest::ignoreMessage(QtDebugMsg, "Can't init COM");
    QVERIFY(!factory.initIO(com(port), CONTROLLER_Lumo8));
    const QString why = factory.lastError();
    if (held)
        QCOMPARE(why, QString("%1 is held by another program: process %2 (qov_serialportholder).")
                          .arg(port).arg(other->pid()));
    else
        QVERIFY2(why.startsWith(port + " could not be opened: ") && why.size() > port.size() + 25, qPrintable(why));
    if (held) {
        other.reset();
        QVERIFY(factory.initIO(com(port), CONTROLLER_Lumo8));
        QVERIFY(factory.lastError().isEmpty());
    }
}

// A program that holds the device without a lock file is found by its
// descriptor; this process's own descriptors name nobody.
void tst_IOFactory::holderSeenByItsDescriptor()
{
    FakeLumo8Panel panel(1);
    QVERIFY(panel.isValid());
    QCOMPARE(PortHolder::describe(panel.portName()), QString());
    SerialPortHolder other(panel.portName(), true);
    QVERIFY2(other.holds(), qPrintable(other.errorText()));
    QVERIFY(portLockFiles(panel.portName()).isEmpty());
    const QString holder = PortHolder::describe(panel.portName());
    QVERIFY2(holder.startsWith(QString("process %1 (qov_serialport").arg(other.pid())), qPrintable(holder));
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
