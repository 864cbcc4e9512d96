// The UDP tests need the fixed ports 8092 and 8093. When another program
// holds one, they must fail saying so, not with a bare "returned FALSE".
#include "FakeUdpPanel.h"

#include <QLockFile>
#include <QUdpSocket>
#include <QtTest>

class tst_udpPorts : public QObject
{
    Q_OBJECT
private slots:
    void portInUseIsNamed_data()
    {
        QTest::addColumn<quint16>("port");
        QTest::newRow("panel port") << quint16(FakeUdpPanel::PanelPort);
        QTest::newRow("link port") << quint16(FakeUdpPanel::LinkPort);
    }

    void portInUseIsNamed()
    {
        QFETCH(quint16, port);
        // The tests of other build trees keep off the ports meanwhile.
        const QSharedPointer<QLockFile> ports = FakeUdpPanel::lockPorts();
        QVERIFY2(ports, qPrintable(FakeUdpPanel::lockError()));
        QVERIFY(FakeUdpPanel::portsInUse().isEmpty());
        {
            QUdpSocket other;
            QVERIFY(other.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress));
            const QString text = FakeUdpPanel::portsInUse();
            QVERIFY2(text.startsWith(QStringLiteral("UDP port %1 is in use by another program").arg(port)),
                     qPrintable(text));
        }
        QVERIFY(FakeUdpPanel::portsInUse().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_udpPorts)
#include "tst_udpPorts.moc"
