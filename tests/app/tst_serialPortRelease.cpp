// The serial port is the panel's line: the window holds it only while a
// transfer runs. After a walk, after Close project and with the window's end
// its descriptor and its lock file are gone; a port another program holds is
// refused with a box that names the port and the program, one whose lock name
// holds no lock file with a box that says what it holds.
#include "FakeLumo8Panel.h"
#include "FakeVelaNPanel.h"
#include "PlantedLock.h"
#include "PortFiles.h"
#include "SerialPortHolder.h"
#include "TransferWindow.h"
#include "TreeItems.h"

#include "COM/CGlobal.h"
#include "Comm/transfer.h"

#include <QMessageBox>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {
const char* const kClose = "\tClose project";
} // namespace

class tst_serialPortRelease : public QObject
{
    Q_OBJECT
private slots:
    void init() { CGlobal::instance()->setNetMode(false); }

    void portGoesAfterWalkCloseAndQuit_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QStringList>("path");
        QTest::newRow("Lumo8") << int(CONTROLLER_Lumo8) << QStringList{"10-Lumo8", "Loop", "Loop1"};
        QTest::newRow("VelaN") << int(CONTROLLER_VelaN) << QStringList{"2-Vela", "Loop", "Loop1"};
    }

    void portGoesAfterWalkCloseAndQuit()
    {
        QFETCH(int, family);
        QFETCH(QStringList, path);
        std::unique_ptr<FakeLumo8Panel> lumo8;
        std::unique_ptr<FakeVelaNPanel> velaN;
        QString port;
        if (family == CONTROLLER_Lumo8) {
            lumo8.reset(new FakeLumo8Panel(FixtureProject::Lumo8Id));
            QVERIFY(lumo8->isValid());
            port = lumo8->portName();
        } else {
            velaN.reset(new FakeVelaNPanel(FixtureProject::VelaId));
            QVERIFY(velaN->start());
            port = velaN->portName();
        }
        const int panelsOwn = descriptorsOn(port);
        const QVariantMap link = {{"comboBox", port}};
        auto w = std::make_unique<TransferWindow>();

        QVERIFY(clickItem(w->tree, path));
        w->selectFirstRows(1);
        w->press("btnUpload", link);
        QVERIFY2(w->driver.boxes().isEmpty(), qPrintable(w->driver.boxes().value(0).text));
        QVERIFY2(w->window.statusBar()->currentMessage().startsWith("To PC done: Loop1"),
                 qPrintable(w->window.statusBar()->currentMessage()));
        QCOMPARE(descriptorsOn(port), panelsOwn);
        QCOMPARE(portLockFiles(port), QStringList());
        {
            // Another program's To PC gets the port now.
            SerialPortHolder other(port);
            QVERIFY2(other.holds(), qPrintable(other.errorText()));
        }

        // A link opened and not yet let go (as a walk holds it) goes with Close...
        w->driver.fillDialog(link, "OK");
        QVERIFY(w->window.walk()->getIO(family));
        QCOMPARE(descriptorsOn(port), panelsOwn + 1);
        w->driver.chooseMenu(kClose);
        QTest::mouseClick(w->button("btnPrj"), Qt::LeftButton);
        QCOMPARE(descriptorsOn(port), panelsOwn);
        QCOMPARE(portLockFiles(port), QStringList());

        // ...and with the window, even while the engine outlives it.
        w->driver.fillDialog(link, "OK");
        const IOPTR io = w->window.walk()->getIO(family);
        QVERIFY(io);
        const QSharedPointer<transfer> engine = w->window.getTransfer();
        engine->setIO(io);
        QCOMPARE(descriptorsOn(port), panelsOwn + 1);
        w.reset();
        QCOMPARE(descriptorsOn(port), panelsOwn);
        QCOMPARE(portLockFiles(port), QStringList());
    }

    // To PC on a port another program holds: one box after "COM open
    // error!" names the port and the program; once it let go, To PC works.
    void heldPortNamesItsHolder()
    {
        FakeLumo8Panel panel(FixtureProject::Lumo8Id);
        QVERIFY(panel.isValid());
        const QString port = panel.portName();
        TransferWindow w;
        QVERIFY(clickItem(w.tree, {"10-Lumo8", "Loop", "Loop1"}));
        w.selectFirstRows(1);
        auto other = std::make_unique<SerialPortHolder>(port);
        QVERIFY2(other->holds(), qPrintable(other->errorText()));

        w.press("btnUpload", {{"comboBox", port}});
        QCOMPARE(w.driver.boxes().size(), 1);
        QCOMPARE(w.driver.boxes().at(0).title, QString("warning"));
        const QString box = w.driver.boxes().at(0).text;
        QVERIFY2(box.startsWith(QString("COM open error!\n%1 could not be opened: ").arg(port))
                     && box.endsWith(QString(" Another program has it open: process %1 (qov_serialporth).").arg(other->pid()))
                     && box.count('\n') == 1,
                 qPrintable(box));
        QCOMPARE(w.window.statusBar()->currentMessage(),
                 QString("To PC failed: the link could not be opened. Nothing was stored."));

        other.reset();
        w.driver.clear();
        w.press("btnUpload", {{"comboBox", port}});
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxes().value(0).text));
        QVERIFY2(w.window.statusBar()->currentMessage().startsWith("To PC done: Loop1"),
                 qPrintable(w.window.statusBar()->currentMessage()));
    }

    // A FIFO another user put under the port's lock name would hold the
    // serial port's own locking, and the window with it, for good: To PC is
    // refused with one box that says what stands there, and the FIFO stays.
    // A watchdog lets a blocked open go on, so that the test fails instead
    // of hanging.
    void fifoUnderTheLockNameIsRefused()
    {
        const QString folder = QStringLiteral("/var/lock");
        if (::geteuid() != 0 || ::access(QFile::encodeName(folder).constData(), W_OK) != 0)
            QSKIP("planting in the serial lock folder as another user needs the superuser and a writable /var/lock");
        FakeLumo8Panel panel(FixtureProject::Lumo8Id);
        QVERIFY(panel.isValid());
        const QString port = panel.portName();
        const PlantedLock fifo(port, QByteArray(), 0, folder, PlantedLock::Fifo);
        QVERIFY2(fifo.isMade(), qPrintable(fifo.path()));
        TransferWindow w;
        QVERIFY(clickItem(w.tree, {"10-Lumo8", "Loop", "Loop1"}));
        w.selectFirstRows(1);

        std::atomic<bool> done{false};
        std::atomic<bool> blocked{false};
        std::thread watchdog([&] {
            for (int waited = 0; waited < 100 && !done; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            while (!done) {
                blocked = true;
                fifo.unblock();
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        w.press("btnUpload", {{"comboBox", port}});
        done = true;
        watchdog.join();
        QVERIFY2(!blocked, "the window was held by the lock name");

        QCOMPARE(w.driver.boxes().size(), 1);
        QCOMPARE(w.driver.boxes().at(0).text,
                 QString("COM open error!\n%1 could not be opened: %2 is a lock file that is not one: a FIFO.")
                     .arg(port, fifo.path()));
        QCOMPARE(w.window.statusBar()->currentMessage(),
                 QString("To PC failed: the link could not be opened. Nothing was stored."));
        QVERIFY(fifo.isIntact());
    }
};

QTEST_MAIN(tst_serialPortRelease)
#include "tst_serialPortRelease.moc"
