// The UDP tests need the fixed ports 8092 and 8093. When another program
// holds one, they must fail saying so, not with a bare "returned FALSE".
#include "FakeUdpPanel.h"

#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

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

    void leftoverLockIsTakenOverAtOnce_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty file") << QByteArray();
        // What a holder writes: pid, program, host. The holder is gone.
        QTest::newRow("holder gone") << QByteArray("%1\ntst_CIOUDP\n%2\n");
        QTest::newRow("not a lock file") << QByteArray("\x01\x02garbage");
    }

    // A lock file nobody holds is taken without any wait (a time-out of 0).
    void leftoverLockIsTakenOverAtOnce()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath("ports.lock");
        if (content.contains("%1")) {
            QProcess gone;
            gone.start("true", QStringList());
            QVERIFY(gone.waitForFinished());
            content = QString::fromLatin1(content).arg(gone.processId()).arg(QSysInfo::machineHostName()).toLatin1();
        }
        QVERIFY(writeFile(path, content));
        QVERIFY(setAge(path, 60));
        QString error;
        const QSharedPointer<QLockFile> lock = FakeUdpPanel::lockFile(path, 0, &error);
        QVERIFY2(lock && lock->isLocked(), qPrintable(error));
        // It is a lock again: a second taker finds it held.
        QVERIFY(!FakeUdpPanel::lockFile(path, 0, &error));
        QVERIFY2(error.startsWith("gave up after 0 s waiting for the UDP ports lock " + path + ", held by "),
                 qPrintable(error));
    }

    // A live holder, here another program's flock on the path: waited for,
    // with a line saying so, then the run fails with that message.
    void liveHolderIsWaitedForThenNamed()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("ports.lock");
        QProcess holder;
        holder.start("flock", {"-o", path, "sleep", "30"});
        QVERIFY(holder.waitForStarted());
        QTRY_VERIFY(QFileInfo::exists(path));
        QVERIFY(setAge(path, 60)); // old, yet held
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^waiting up to 0.3 s for the UDP ports lock " +
                                                QRegularExpression::escape(path) + ", held by another program"));
        QString error;
        QVERIFY(!FakeUdpPanel::lockFile(path, 300, &error));
        QVERIFY2(error.startsWith("gave up after 0.3 s waiting for the UDP ports lock " + path), qPrintable(error));
        QVERIFY(QFileInfo::exists(path));
        holder.kill();
        QVERIFY(holder.waitForFinished());
        // Its holder gone, the file is taken over at once.
        const QSharedPointer<QLockFile> lock = FakeUdpPanel::lockFile(path, 0, &error);
        QVERIFY2(lock, qPrintable(error));
    }

private:
    static bool writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    // Backdates the file, as a file left by an earlier run is.
    static bool setAge(const QString& path, int seconds)
    {
        QFile file(path);
        return file.open(QIODevice::ReadWrite)
            && file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime);
    }
};

QTEST_GUILESS_MAIN(tst_udpPorts)
#include "tst_udpPorts.moc"
