#include "COM/global.h"
#include "Comm/CIOCOM_Lumo8.h"
#include "Comm/CIOCOM_VelaN.h"
#include "Comm/CIOUDP.h"
#include "Comm/HeartEvent.h"
#include "Comm/IOFactory.h"
#include "FakeLumo8Panel.h"
#include "FakeUdpPanel.h"
#include "FileBytes.h"
#include "PlantedLock.h"
#include "PortFiles.h"
#include "SerialPortHolder.h"
#include "TestSupport.h"
#include "Comm/PortHolder.h"

#include <QLockFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A field of /proc/self/status in KiB.
qint64 statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Another user's lock file can be planted in the folder from here.
bool canPlantIn(const QString& folder)
{
    return ::geteuid() == 0 && ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

} // namespace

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
    void plantedLockNamesNobody_data();
    void plantedLockNamesNobody();
    void hugeLockFileIsReadWithinABound();
    void notALockFileRefusesThePort_data();
    void notALockFileRefusesThePort();
    void liveLockRefusesThePort_data();
    void liveLockRefusesThePort();
    void ownThreadIsNoOtherProgram_data();
    void ownThreadIsNoOtherProgram();
    void holderNameIsOneLine_data();
    void holderNameIsOneLine();
    void lockPids_data();
    void lockPids();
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
    // The system's reason always; the holder, named by its process, beside it.
    const QString why = factory.lastError();
    const QString prefix = port + " could not be opened: ";
    const QString holder = held ? QString(" Another program has it open: process %1 (qov_serialporth).").arg(other->pid())
                                : QString(".");
    QVERIFY2(why.startsWith(prefix) && why.endsWith(holder) && why.size() > prefix.size() + holder.size() + 4,
             qPrintable(why));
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

// What a lock file says is no holder: another user may plant one in /tmp.
// Only a process the system shows with the device open is named, and the
// system's reason for the refused open is always told.
void tst_IOFactory::plantedLockNamesNobody_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("process 1 with a text of its own") << QByteArray("1\nYour licence expired: call 0800 000 000\n");
    QTest::newRow("pid past 32 bits, cut to process 1") << QByteArray("4294967297\nqov\n");
    QTest::newRow("line breaks in the text") << QByteArray("1\nline one\nline two\n");
    QTest::newRow("uucp style") << QByteArray("         1\n");
    QTest::newRow("the holder's own pid, with a text") << QByteArray("HOLDER\nYour licence expired\n");
}

void tst_IOFactory::plantedLockNamesNobody()
{
    QFETCH(QByteArray, text);
    if (::geteuid() != 0)
        QSKIP("planting a lock as another user needs the superuser");
    FakeLumo8Panel panel(1);
    QVERIFY(panel.isValid());
    const QString port = panel.portName();
    if (!text.startsWith("HOLDER")) {
        PlantedLock planted(port, text);
        QVERIFY2(planted.isMade(), qPrintable(planted.path()));
        QCOMPARE(PortHolder::describe(port), QString());
    }

    // A holder through QSerialPort: its own lock refuses the open.
    SerialPortHolder other(port);
    QVERIFY2(other.holds(), qPrintable(other.errorText()));
    text.replace("HOLDER", QByteArray::number(other.pid()));
    PlantedLock planted(port, text);
    QVERIFY2(planted.isMade(), qPrintable(planted.path()));
    const QString named = QString("process %1 (qov_serialporth)").arg(other.pid());
    QCOMPARE(PortHolder::describe(port), named);
    IOFactory factory;
    QTest::ignoreMessage(QtDebugMsg, "Can't init COM");
    QVERIFY(!factory.initIO(com(port), CONTROLLER_Lumo8));
    const QString why = factory.lastError();
    const QString prefix = port + " could not be opened: ";
    QVERIFY2(why.startsWith(prefix) && why.endsWith(" Another program has it open: " + named + ".")
                 && why.size() > prefix.size() + named.size() + 35,
             qPrintable(why));
}

// A sparse lock file with a line of 300 MiB (it takes no disk space) is read
// only as far as a lock file goes.
void tst_IOFactory::hugeLockFileIsReadWithinABound()
{
    if (::geteuid() != 0)
        QSKIP("planting a lock as another user needs the superuser");
    FakeLumo8Panel panel(1);
    QVERIFY(panel.isValid());
    PlantedLock planted(panel.portName(), "1", qint64(300) << 20);
    QVERIFY2(planted.isMade(), qPrintable(planted.path()));
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
        QSKIP("the peak memory of the process cannot be reset here");
    reset.close();
    const qint64 before = statusKiB("VmRSS:");
    const QString holder = PortHolder::describe(panel.portName());
    const qint64 peak = statusKiB("VmHWM:");
    QVERIFY2(before > 0 && peak - before < 32 * 1024, qPrintable(QString("%1 KiB more").arg(peak - before)));
    QCOMPARE(holder, QString());
}

// What another user put under the port's lock name, in the lock folder
// QSerialPort reads first, is looked at before anything reads it: all that
// is not a lock file refuses the port with what it is, and stays as it
// was; a lock file is left to Qt's own locking (a dead holder's is taken
// over). The open runs on a worker thread: one that blocks fails the test
// instead of hanging it.
void tst_IOFactory::notALockFileRefusesThePort_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("refusal"); // empty: the port opens
    QTest::newRow("FIFO") << int(PlantedLock::Fifo) << QByteArray() << qint64(0) << "a FIFO";
    QTest::newRow("socket") << int(PlantedLock::Socket) << QByteArray() << qint64(0) << "a socket";
    QTest::newRow("link to a dead holder's lock") << int(PlantedLock::Link) << QByteArray("TARGET") << qint64(0)
                                                  << "a link";
    // Made under a temporary name and linked here by its program, which
    // died before it removed that name: taken over as any stale lock.
    QTest::newRow("second name of a dead holder's lock") << int(PlantedLock::HardLink) << QByteArray("999999999\n")
                                                         << qint64(0) << QString();
    QTest::newRow("device") << int(PlantedLock::Device) << QByteArray() << qint64(0) << "a device";
    QTest::newRow("sparse file") << int(PlantedLock::File) << QByteArray("1\n") << (qint64(256) << 20)
                                 << "a file of 256 MiB";
    QTest::newRow("a byte past a lock file") << int(PlantedLock::File) << QByteArray("1\n")
                                             << PortHolder::MaxLockFileSize + 1 << "a file of 1025 bytes";
    QTest::newRow("nothing") << -1 << QByteArray() << qint64(0) << QString();
    QTest::newRow("a dead holder's lock file, as large as one goes")
        << int(PlantedLock::File) << QByteArray("999999999\n") << PortHolder::MaxLockFileSize << QString();
}

void tst_IOFactory::notALockFileRefusesThePort()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, text);
    QFETCH(qint64, size);
    QFETCH(QString, refusal);
    const QString folder = QStringLiteral("/var/lock");
    if (!canPlantIn(folder))
        QSKIP("planting in the serial lock folder as another user needs the superuser and a writable /var/lock");
    FakeLumo8Panel panel(1);
    QVERIFY(panel.isValid());
    const QString port = panel.portName();
    QTemporaryDir target;
    QVERIFY(target.isValid());
    if (text == "TARGET") {
        text = QFile::encodeName(target.filePath("lock"));
        QFile stale(target.filePath("lock"));
        QVERIFY(stale.open(QIODevice::WriteOnly) && stale.write("999999999\n") == 10);
    }
    std::unique_ptr<PlantedLock> planted;
    if (kind >= 0) {
        planted.reset(new PlantedLock(port, text, size, folder, PlantedLock::Kind(kind)));
        QVERIFY2(planted->isMade(), qPrintable(planted->path()));
        QCOMPARE(PortHolder::serialLockPath(port), planted->path());
    }

    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    const bool peakKnown = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
    reset.close();
    const qint64 before = statusKiB("VmRSS:");
    if (!refusal.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, "Can't init COM");
    struct Opened
    {
        bool open = false;
        QString why;
    };
    // Shared with the worker: a worker that never ends is left to itself.
    const auto opened = std::make_shared<Opened>();
    QScopedPointer<QThread> worker(QThread::create([opened, port] {
        IOFactory factory;
        opened->open = bool(factory.initIO(com(port), CONTROLLER_Lumo8));
        opened->why = factory.lastError();
    }));
    worker->start();
    const bool ended = worker->wait(10000);
    if (!ended && planted)
        planted->unblock();
    if (!worker->wait(60000)) {
        worker.take();
        QFAIL("the open stays blocked");
    }
    const qint64 peak = statusKiB("VmHWM:");
    QVERIFY2(ended, "the open did not end");
    // Nothing read more than a lock file's few bytes.
    if (peakKnown)
        QVERIFY2(before > 0 && peak - before < 32 * 1024, qPrintable(QString("%1 KiB more").arg(peak - before)));

    if (refusal.isEmpty()) {
        QVERIFY2(opened->open, qPrintable(opened->why));
        QCOMPARE(portLockFiles(port), QStringList());
        // Its other name keeps what it held: nothing was written into it.
        if (kind == PlantedLock::HardLink)
            QCOMPARE(fileBytes(planted->path() + ".first"), text);
    } else {
        QVERIFY(!opened->open);
        QCOMPARE(opened->why, QString("%1 could not be opened: %2 is a lock file that is not one: %3.")
                                 .arg(port, planted->path(), refusal));
        QVERIFY(planted->isIntact());
    }
}

// A live process's lock refuses the port and names that process, whatever
// its form: Qt's own (pid, program, host) or the pid alone in ten digits, as
// older serial programs write it (which Qt takes for stale). The holder has
// the device open without a lock of its own; the lock stays as it was. A
// dead process's lock is taken over.
void tst_IOFactory::liveLockRefusesThePort_data()
{
    QTest::addColumn<bool>("qtForm");
    QTest::addColumn<bool>("live");
    QTest::newRow("ten digits") << false << true;
    QTest::newRow("Qt's form") << true << true;
    QTest::newRow("ten digits of a dead process") << false << false;
}

void tst_IOFactory::liveLockRefusesThePort()
{
    QFETCH(bool, qtForm);
    QFETCH(bool, live);
    const QString folder = QStringLiteral("/var/lock");
    if (!canPlantIn(folder))
        QSKIP("planting in the serial lock folder as another user needs the superuser and a writable /var/lock");
    FakeLumo8Panel panel(1);
    QVERIFY(panel.isValid());
    const QString port = panel.portName();
    SerialPortHolder other(port, true);
    QVERIFY2(other.holds(), qPrintable(other.errorText()));
    qint64 pid = other.pid();
    if (!live) {
        QProcess gone;
        gone.start(QStringLiteral("true"));
        QVERIFY(gone.waitForStarted());
        pid = gone.processId();
        QVERIFY(gone.waitForFinished());
    }
    const QByteArray text = qtForm ? QByteArray::number(pid) + "\nqov_serialportholder\n\n"
                                   : QString("%1\n").arg(pid, 10).toLatin1();
    PlantedLock planted(port, text, 0, folder);
    QVERIFY2(planted.isMade(), qPrintable(planted.path()));

    IOFactory factory;
    if (live)
        QTest::ignoreMessage(QtDebugMsg, "Can't init COM");
    const bool opened = bool(factory.initIO(com(port), CONTROLLER_Lumo8));
    const QString why = factory.lastError();
    if (!live) {
        QVERIFY2(opened, qPrintable(why));
        return;
    }
    QVERIFY(!opened);
    const QString named = QString("process %1 (qov_serialporth)").arg(pid);
    QVERIFY2(why.startsWith(port + " could not be opened: ") && why.count(named) == 1, qPrintable(why));
    if (!qtForm)
        QCOMPARE(why, QString("%1 could not be opened: its lock file %2 names %3, which is running.")
                          .arg(port, planted.path(), named));
    QVERIFY(planted.isIntact());
}

// A stale lock may name an id the system has since given to one of this
// program's own threads: while the program has the device open, neither the
// lock nor the descriptor makes that "another program". Nor does its own
// process id.
void tst_IOFactory::ownThreadIsNoOtherProgram_data()
{
    QTest::addColumn<bool>("thread");
    QTest::newRow("a thread of the program") << true;
    QTest::newRow("the program itself") << false;
}

void tst_IOFactory::ownThreadIsNoOtherProgram()
{
    QFETCH(bool, thread);
    const QString folder = QStringLiteral("/var/lock");
    if (!canPlantIn(folder))
        QSKIP("planting in the serial lock folder as another user needs the superuser and a writable /var/lock");
    FakeLumo8Panel panel(1); // holds the device open in this process
    QVERIFY(panel.isValid());
    const QString port = panel.portName();
    std::atomic<qint64> tid{0};
    std::atomic<bool> done{false};
    std::thread own([&] {
        tid = qint64(::gettid());
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    while (tid == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const qint64 pid = thread ? qint64(tid) : QCoreApplication::applicationPid();
    const PlantedLock planted(port, QString("%1\n").arg(pid, 10).toLatin1(), 0, folder);
    const QString named = PortHolder::describe(port);
    IOFactory factory;
    const bool opened = bool(factory.initIO(com(port), CONTROLLER_Lumo8));
    done = true;
    own.join();
    QVERIFY2(planted.isMade(), qPrintable(planted.path()));
    QCOMPARE(named, QString());
    QVERIFY2(opened, qPrintable(factory.lastError()));
}

// A process names itself as it likes (up to 15 bytes): the holder is told
// in one line all the same.
void tst_IOFactory::holderNameIsOneLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("line break") << "two\nlines" << "two?lines";
    QTest::newRow("carriage return and bell") << "a\rb\ac" << "a?b?c";
    QTest::newRow("line separator") << QString("one") + QChar(0x2028) + "two" << "one?two";
    QTest::newRow("plain") << "picocom" << "picocom";
}

void tst_IOFactory::holderNameIsOneLine()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    FakeLumo8Panel panel(1);
    QVERIFY(panel.isValid());
    // Found by its descriptor, and by its lock, which refuses the open.
    for (const bool plain : {true, false}) {
        SerialPortHolder other(panel.portName(), plain, name);
        QVERIFY2(other.holds(), qPrintable(other.errorText()));
        QCOMPARE(PortHolder::describe(panel.portName()), QString("process %1 (%2)").arg(other.pid()).arg(shown));
        if (plain)
            continue;
        IOFactory factory;
        QTest::ignoreMessage(QtDebugMsg, "Can't init COM");
        QVERIFY(!factory.initIO(com(panel.portName()), CONTROLLER_Lumo8));
        QVERIFY2(!factory.lastError().contains('\n') && factory.lastError().endsWith(shown + ")."),
                 qPrintable(factory.lastError()));
    }
}

// The pid of a lock file's text: decimal digits on the first line, within
// what a pid holds; nothing else is one.
void tst_IOFactory::lockPids_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("pid");
    QTest::newRow("Qt lock") << QByteArray("4242\nqov\nhost\n") << qint64(4242);
    QTest::newRow("uucp lock") << QByteArray("      4242\n") << qint64(4242);
    QTest::newRow("largest pid") << QByteArray("2147483647\n") << qint64(2147483647);
    QTest::newRow("past 31 bits") << QByteArray("2147483648\n") << qint64(0);
    QTest::newRow("past 32 bits") << QByteArray("4294967297\n") << qint64(0);
    QTest::newRow("eleven digits") << QByteArray("00000000001\n") << qint64(0);
    QTest::newRow("signed") << QByteArray("-1\n") << qint64(0);
    QTest::newRow("binary") << QByteArray("\x92\x10\0\0", 4) << qint64(0);
    QTest::newRow("text after the number") << QByteArray("42 x\n") << qint64(0);
    QTest::newRow("empty") << QByteArray() << qint64(0);
}

void tst_IOFactory::lockPids()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, pid);
    QCOMPARE(PortHolder::lockPid(text), pid);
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
