// The window while a Save As waits for another program's write transaction
// (a real second process): the wait is said within half a second, the window
// keeps answering, and Cancel ends the Save As with the target as it was.

#include "FileBytes.h"
#include "FixtureProject.h"
#include "ForeignWriter.h"
#include "HelperProcess.h"
#include "ModalDriver.h"
#include "SaveAsSteps.h"
#include "TestSupport.h"
#include "TestWindow.h"

#include "COM/ProjectLock.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class tst_saveAsWaitWindow : public QObject
{
    Q_OBJECT
private slots:
    void aWaitIsSaidAndCancelLeavesTheTarget_data() { addJournalModes(); }

    void aWaitIsSaidAndCancelLeavesTheTarget()
    {
        QFETCH(QString, mode);
        if (python3().isEmpty())
            QSKIP("no python3 here to hold a transaction in a second program");
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString target = folder.path() + "/other";
        QVERIFY(copyTree(fixture.folder(), target, {ProjectLock::fileName()}));
        const QString ledger = target + "/ledger.db";
        QVERIFY(makeLedger(ledger, mode, 0));
        QProcess writer;
        QVERIFY(startTransaction(writer, ledger, 1, Commit::WhenTold));
        const QMap<QString, QByteArray> before = folderBytes(target);

        ModalDriver driver;
        TestWindow w;
        QElapsedTimer chosen;
        answerModalOf(driver, "QFileDialog", [&](QWidget* widget) {
            auto* dialog = static_cast<QFileDialog*>(widget);
            dialog->setDirectory(folder.path());
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText("other");
            chosen.start();
            static_cast<QDialog*>(dialog)->accept();
        });
        // A timer of the window's thread: it keeps firing while the Save As
        // waits, and it is the user who reads the box and presses Cancel.
        qint64 saidAfter = -1;
        QString said;
        int ticks = 0;
        int ticksWhenSaid = 0;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&]() {
            ++ticks;
            auto* box = w.window.findChild<QProgressDialog*>("saveAsWait");
            if (!box || !box->isVisible())
                return;
            if (saidAfter < 0) {
                saidAfter = chosen.elapsed();
                said = box->labelText();
                ticksWhenSaid = ticks;
            } else if (ticks - ticksWhenSaid == 30) {
                QTest::mouseClick(box->findChild<QPushButton*>(), Qt::LeftButton);
            }
        });
        user.start(10);
        driver.chooseMenu("\tSave as project");
        QTest::mouseClick(w.button("btnPrj"), Qt::LeftButton);
        QVERIFY(ModalDriver::waitFor([&] { return driver.boxes().size() == 1; }, 10000));
        user.stop();

        QVERIFY2(saidAfter >= 0 && saidAfter < 500, qPrintable(QString::number(saidAfter)));
        QCOMPARE(said, "Save As waits for another program to end its write to " + ledger
                           + ".\nCancel stops the Save As: nothing is changed.");
        // Ticks every 10 ms both before the box showed and while it stood.
        QVERIFY2(ticksWhenSaid >= 8, qPrintable(QString::number(ticksWhenSaid)));
        QVERIFY(ticks >= ticksWhenSaid + 30);
        QCOMPARE(driver.boxes().at(0).title, QString("Save as project"));
        QCOMPARE(driver.boxes().at(0).text, QString("Save As cancelled: nothing was copied."));
        QCOMPARE(folderBytes(target), before);
        QCOMPARE(besideOf(target), QStringList());

        writer.write("\n");
        QCOMPARE(firstLineOf(writer), QByteArray("committed\n"));
        QVERIFY(writer.waitForFinished(10000));
        QVERIFY(driver.errors().isEmpty());
    }
};

QTEST_MAIN(tst_saveAsWaitWindow)
#include "tst_saveAsWaitWindow.moc"
