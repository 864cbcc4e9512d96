#include "Dialog/progressDlg.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

class tst_progressDlg : public QObject
{
    Q_OBJECT
private slots:
    void formAndDefaults()
    {
        progressDlg dlg;
        QCOMPARE(dlg.objectName(), QString("progressDlg"));
        QCOMPARE(dlg.size(), QSize(641, 180));
        QCOMPARE(dlg.windowTitle(), QString("Progress"));
        auto* bar = dlg.findChild<QProgressBar*>("progressBar");
        auto* button = dlg.findChild<QPushButton*>("btnCanccel");
        auto* label = dlg.findChild<QLabel*>("label");
        QVERIFY(bar && button && label);
        QCOMPARE(button->text(), QString("Cancel"));
        QCOMPARE(label->font().family(), QString("Arial"));
        QCOMPARE(label->font().pointSize(), 12);
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        QCOMPARE(bar->alignment(), Qt::AlignCenter);
        dlg.setLableText("Downloading");
        QCOMPARE(label->text(), QString("Downloading"));
    }

    // A silent panel: the text says so with how long, the run's text
    // (also one set meanwhile) comes back once it answers; the bar stays.
    void silence()
    {
        progressDlg dlg;
        auto* label = dlg.findChild<QLabel*>("label");
        dlg.setMaximum(10);
        dlg.setValue(4);
        dlg.setLableText("Downloading Repeater");
        dlg.setSilence(45);
        QCOMPARE(label->text(),
                 QString("No answer from the panel for 45 s; still waiting. Cancel stops the transfer."));
        dlg.setSilence(46);
        QVERIFY(label->text().startsWith("No answer from the panel for 46 s"));
        QCOMPARE(dlg.findChild<QProgressBar*>("progressBar")->value(), 4);
        dlg.setSilence(0);
        QCOMPARE(label->text(), QString("Downloading Repeater"));
    }

    // A shown dialog given minimum, maximum and auto-close, then the
    // minimum and the values of the run.
    void run_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<bool>("autoClose");
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<int>("finished");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("barValue");

        QTest::newRow("empty run ends at once") << 0 << 0 << true << QList<int>() << 1 << false << 0;
        QTest::newRow("empty run kept open") << 0 << 0 << false << QList<int>() << 1 << true << 0;
        QTest::newRow("counts up and closes") << 0 << 3 << true << QList<int>{1, 2, 3} << 1 << false << 3;
        QTest::newRow("stays at 100% without auto-close") << 0 << 3 << false << QList<int>{1, 2, 3} << 1 << true << 3;
        QTest::newRow("above the maximum is ignored") << 0 << 3 << false << QList<int>{2, 5} << 0 << true << 2;
        QTest::newRow("no latch: the maximum again") << 0 << 3 << false << QList<int>{3, 3, 3} << 3 << true << 3;
        QTest::newRow("minimum above zero") << 5 << 8 << true << QList<int>{6, 7} << 0 << true << 7;
    }
    void run()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(bool, autoClose);
        QFETCH(QList<int>, values);
        QFETCH(int, finished);
        QFETCH(bool, visible);
        QFETCH(int, barValue);

        progressDlg dlg;
        QSignalSpy finishedSpy(&dlg, &progressDlg::sigFinished);
        QSignalSpy canceledSpy(&dlg, &progressDlg::wasCanceled);
        dlg.setModal(true);
        dlg.setMinimum(minimum);
        dlg.setMaximum(maximum);
        dlg.setAutoClose(autoClose);
        dlg.show();
        dlg.setValue(minimum);
        for (int v : values)
            dlg.setValue(v);
        QCOMPARE(finishedSpy.count(), finished);
        QCOMPARE(dlg.isVisible(), visible);
        QCOMPARE(dlg.findChild<QProgressBar*>("progressBar")->value(), barValue);
        QCOMPARE(canceledSpy.count(), 0);
    }

    // An upload lowers the maximum once it knows how many answers come.
    void loweredMaximumFinishes()
    {
        progressDlg dlg;
        QSignalSpy finishedSpy(&dlg, &progressDlg::sigFinished);
        dlg.setMinimum(0);
        dlg.setMaximum(100);
        dlg.setAutoClose(true);
        dlg.setValue(0);
        dlg.show();
        dlg.setValue(20);
        dlg.setMaximum(13);
        QCOMPARE(finishedSpy.count(), 0);
        dlg.setValue(13);
        QCOMPARE(finishedSpy.count(), 1);
        QVERIFY(dlg.isHidden());
    }

    // Cancel: the receiver already finds the dialog hidden, its bar still
    // showing the progress reached (a run that waits for the record on the
    // wire shows it again); later values still reach the hidden bar.
    void cancelHidesFirstAndKeepsTheBar()
    {
        progressDlg dlg;
        dlg.setMinimum(0);
        dlg.setMaximum(10);
        dlg.setAutoClose(false);
        dlg.setValue(0);
        dlg.show();
        dlg.setValue(4);
        auto* bar = dlg.findChild<QProgressBar*>("progressBar");
        bool hiddenAtSignal = false;
        int barAtSignal = 99;
        int canceled = 0;
        connect(&dlg, &progressDlg::wasCanceled, this, [&] {
            ++canceled;
            hiddenAtSignal = dlg.isHidden();
            barAtSignal = bar->value();
        });
        QSignalSpy finishedSpy(&dlg, &progressDlg::sigFinished);
        QTest::mouseClick(dlg.findChild<QPushButton*>("btnCanccel"), Qt::LeftButton);
        QCOMPARE(canceled, 1);
        QVERIFY(hiddenAtSignal);
        QCOMPARE(barAtSignal, 4); // the progress reached stays while the run stops
        dlg.setValue(6);
        QCOMPARE(bar->value(), 6);
        QVERIFY(dlg.isHidden());
        QCOMPARE(finishedSpy.count(), 0);
    }

    // Escape and the title bar's close button cancel as Cancel does: a
    // hidden dialog would leave no way to stop the run. A hidden dialog
    // asks nothing.
    void escapeAndCloseCancel()
    {
        progressDlg dlg;
        dlg.setMinimum(0);
        dlg.setMaximum(5);
        dlg.setAutoClose(false);
        dlg.setValue(2);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QSignalSpy canceledSpy(&dlg, &progressDlg::wasCanceled);
        QSignalSpy finishedSpy(&dlg, &progressDlg::sigFinished);
        QProgressBar* bar = dlg.findChild<QProgressBar*>("progressBar");
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(dlg.isHidden());
        QCOMPARE(canceledSpy.count(), 1);
        QCOMPARE(bar->value(), 2);
        dlg.show();
        dlg.close();
        QVERIFY(dlg.isHidden());
        QCOMPARE(canceledSpy.count(), 2);
        dlg.reject();
        QCOMPARE(canceledSpy.count(), 2);
        QCOMPARE(finishedSpy.count(), 0);
    }
};

QTEST_MAIN(tst_progressDlg)
#include "tst_progressDlg.moc"
