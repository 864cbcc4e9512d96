// The device type and device model dialogs against the fake network panel:
// Download sends every record of the dialog's table; Upload of the device
// models brings the panel's records into the project and the table.
#include "FakeUdpPanel.h"
#include "TestWindow.h"
#include "TransferWindow.h"
#include "TreeItems.h"
#include "WidgetTexts.h"

#include "COM/CGlobal.h"
#include "COM/config.h"
#include "Dialog/progressDlg.h"
#include "Comm/transfer.h"
#include "Manager/fileManager.h"
#include "Manager/specManager.h"
#include "UI/nodeTransDlg.h"
#include "treeWidget.h"
#include "Comm/CIOUDP.h"

#include <QComboBox>
#include <QDialog>
#include <QLockFile>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {

// Runs `body` on the type dialog the button opens, then closes it.
bool inTypeDialog(TransferWindow& w, const char* button, const std::function<void(nodeTransDlg*)>& body)
{
    // Tells only that the dialog opened and the body was called. A QVERIFY that fails inside the
    // body leaves just that lambda, so this still returns true and the calling test goes on to its
    // next line; the failure itself is recorded by QtTest.
    bool ran = false;
    // Set before the click, since a modal dialog can keep the click from returning until it is
    // closed. The handler holds ran and body by reference, so it must not run after this function
    // has returned.
    w.driver.handleModal([&](QWidget* widget) {
        if (auto* dialog = qobject_cast<nodeTransDlg*>(widget)) {
            ran = true;
            body(dialog);
        }
        // Closes whatever widget came up, also one that is not a nodeTransDlg; in that case ran
        // stays false and the caller's QVERIFY fails.
        widget->close();
    });
    QTest::mouseClick(w.button(button), Qt::LeftButton);
    return ran;
}

// Presses Download or Upload in the dialog, answers the host dialog with
// the loopback address and waits for the run to end.
bool runTransfer(TransferWindow& w, nodeTransDlg* dialog, const char* button)
{
    // The host dialog of the run; the type dialog below it may be polled first.
    answerModalOf(w.driver, "hostSelectDlg", [](QWidget* host) {
        auto* combo = host->findChild<QComboBox*>("comboBox");
        // findText gives -1 when the list lacks the address; it is then typed into the edit field
        // instead of chosen.
        const int entry = combo->findText("127.0.0.1");
        if (entry >= 0)
            combo->setCurrentIndex(entry);
        else
            combo->setEditText("127.0.0.1");
        // A label such as "&OK" carries its shortcut mark, so the mark is removed before the
        // comparison. The loop returns right after the click, because that may end the dialog;
        // accept below is reached only when no button matched.
        for (QPushButton* button : host->findChildren<QPushButton*>()) {
            if (button->text().remove('&') == "OK" || button->objectName() == "OK") {
                button->click();
                return;
            }
        }
        static_cast<QDialog*>(host)->accept();
    });
    QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
    // Two waits are needed: before the run starts the progress dialog is hidden too, so waiting
    // only for it to be hidden would succeed at once. True means that the run ended, not that it
    // succeeded; callers read the outcome from the status bar, the boxes or the panel's records.
    if (!ModalDriver::waitFor([] { return progressDialog()->isVisible(); }, 3000))
        return false;
    return ModalDriver::waitFor([] { return !progressDialog()->isVisible(); }, 20000);
}

// One column of the dialog's table as the user reads it, by the ID column.
QMap<QString, QString> tableColumn(nodeTransDlg* dialog, int column)
{
    const QAbstractItemModel* model = dialog->findChild<QTableView*>("tableView")->model();
    QMap<QString, QString> texts;
    // Rows are keyed by the text of column 0, so two rows with the same ID would leave one entry,
    // and a comparison of the map's size with the expected count would then fail.
    for (int row = 0; row < model->rowCount(); ++row)
        texts.insert(model->index(row, 0).data().toString(), model->index(row, column).data().toString());
    return texts;
}

} // namespace

// Each test builds its own window and, where an answer is wanted, its own panel, while the port
// lock and the config singleton are shared by all of them. Results are checked twice: in the
// dialog or status bar during the run, then again from data loaded anew.
class tst_typeTransfers : public QObject
{
    Q_OBJECT
private:
    // Kept as a member so that the lock lasts as long as the test object; a local one would be
    // released at the end of initTestCase.
    QSharedPointer<QLockFile> m_ports;

private slots:
    void initTestCase()
    {
        CIOUDP::setSearchWindowMs(FakeUdpPanel::QuickSearchMs);
        m_ports = FakeUdpPanel::lockPorts();
        QVERIFY2(m_ports, qPrintable(FakeUdpPanel::lockError()));
        CGlobal::instance()->setNetMode(false);
    }

    void deviceTypes()
    {
        FakeUdpPanel panel(1);
        QVERIFY(panel.start());
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        // Counted before any transfer: the download must send this many records, and the upload
        // must neither add nor lose a type.
        const int typeCount = config::instance()->getSysSetXmlInfo().deviceType.size();
        QVERIFY(clickItem(w.tree, {"1-Main"}));
        QVERIFY(inTypeDialog(w, "btnDeviceType", [&](nodeTransDlg* dialog) {
            QVERIFY(runTransfer(w, dialog, "btnDownload"));
            const QList<QStringList> sent = panel.records(107);
            QCOMPARE(sent.size(), typeCount);
            // Stays empty when no record has code 2; value(3) then gives an empty string and the
            // comparison fails without an index out of range.
            QStringList heat;
            for (const QStringList& record : sent) {
                if (record.value(0) == "2")
                    heat = record;
            }
            QCOMPARE(heat.value(3), QString("Heat Detector"));
            QCOMPARE(w.window.statusBar()->currentMessage(),
                     QString("To Panel done: the device types sent (%1 record(s)).").arg(typeCount));

            // The panel renames two types (codes far apart, so that the
            // pages of the upload step over gaps in the codes); Upload
            // brings every type back and the table shows the new names.
            for (QStringList record : sent) {
                if (record.value(0) == "2")
                    record[3] = "Heat Detector B";
                else if (record.value(0) == "95")
                    record[3] = "Sounder Strobe 2";
                else
                    continue;
                // Field 4 returns as the event type: the 3 is shown as FAULT in the table's column
                // 2 and stored as uchEventType 3.
                record[4] = "3";
                panel.putRecord(107, record);
            }
            QVERIFY(runTransfer(w, dialog, "btnUpload"));
            QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxes().value(0).text));
            QCOMPARE(w.window.statusBar()->currentMessage(),
                     QString("To PC done: the device types read and stored (%1 record(s): %2 kept as stored, 2 changed "
                             "by the panel).")
                         .arg(typeCount)
                         .arg(typeCount - 2));
            QCOMPARE(tableColumn(dialog, 1).value("2"), QString("Heat Detector B"));
            QCOMPARE(tableColumn(dialog, 2).value("2"), QString("FAULT"));
            QCOMPARE(tableColumn(dialog, 1).value("95"), QString("Sounder Strobe 2"));
            QCOMPARE(tableColumn(dialog, 1).value("1"), QString("Multisensor Detector"));
            QCOMPARE(tableColumn(dialog, 1).size(), typeCount);
        }));
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxes().value(0).text));
        QVERIFY(w.driver.errors().isEmpty());

        // The settings file holds the upload: read afresh, as the next opening does.
        config::instance()->initSysSetXml(fileManager::getPrjPath());
        const SysSetXmlInfo stored = config::instance()->getSysSetXmlInfo();
        QCOMPARE(stored.deviceType.size(), typeCount);
        QCOMPARE(stored.deviceType.value(2)->strName, QString("Heat Detector B"));
        QCOMPARE(int(stored.deviceType.value(2)->uchEventType), 3);
        QCOMPARE(stored.deviceType.value(2)->strPicture, QString("02")); // the project's own picture
        QCOMPARE(stored.deviceType.value(95)->strName, QString("Sounder Strobe 2"));
        QCOMPARE(stored.deviceType.value(5)->strName, QString("Input Module"));
    }

    // No panel answers: each run ends failed, with why, and the upload
    // stores nothing.
    void silentPanel()
    {
        // No FakeUdpPanel is started here, so nothing replies to either run.
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        transfer::Periods quick;
        quick.answer = quick.serialLog = quick.afterHeart = 300;
        w.window.getTransfer()->setPeriods(quick);
        const QString before = config::instance()->getSysSetXmlInfo().deviceType.value(2)->strName;
        QVERIFY(clickItem(w.tree, {"1-Main"}));
        QStringList lines;
        QVERIFY(inTypeDialog(w, "btnDeviceType", [&](nodeTransDlg* dialog) {
            for (const char* button : {"btnDownload", "btnUpload"}) {
                // The result is ignored on purpose, as a failing run need not show the progress
                // dialog; the status line is the evidence.
                runTransfer(w, dialog, button);
                QVERIFY(ModalDriver::waitFor([&] { return !w.window.statusBar()->currentMessage().isEmpty(); }, 5000));
                lines << w.window.statusBar()->currentMessage();
                // Without this the wait for the upload's line would be met at once by the line the
                // download left.
                w.window.statusBar()->clearMessage();
            }
        }));
        // Guards the at(0) and at(1) below, since a failed check in the lambda ends it early with
        // fewer lines.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(0).startsWith("To Panel failed: PanelId:1 not connected.") && lines.at(0).endsWith(
                     " The panel may hold part of the device types."), qPrintable(lines.at(0)));
        QVERIFY2(lines.at(1).startsWith("To PC failed: ") && lines.at(1).endsWith(" Nothing was stored."),
                 qPrintable(lines.at(1)));
        QCOMPARE(w.driver.boxes().size(), 2); // each failure's reason
        config::instance()->initSysSetXml(fileManager::getPrjPath());
        QCOMPARE(config::instance()->getSysSetXmlInfo().deviceType.value(2)->strName, before);
    }

    void deviceModels()
    {
        FakeUdpPanel panel(1);
        QVERIFY(panel.start());
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        QVERIFY(clickItem(w.tree, {"1-Main"}));
        QVERIFY(inTypeDialog(w, "btnModuleType", [&](nodeTransDlg* dialog) {
            // Must be above zero, because sent.first() below needs a record.
            const int models = dialog->getTransData().size();
            QVERIFY(models > 0);
            QVERIFY(runTransfer(w, dialog, "btnDownload"));
            const QList<QStringList> sent = panel.records(118);
            QCOMPARE(sent.size(), models);
            QCOMPARE(sent.first().value(1), QString("1001"));

            QStringList changed = sent.first();
            // Field 3 of the record comes back as column 2 of the table and as defaultDevType in
            // the store; field 1, the code 1001, is left alone so that the record still matches
            // its row.
            changed[3] = "51-Multisensor Detector S";
            panel.putRecord(118, changed);
            QVERIFY(runTransfer(w, dialog, "btnUpload"));
            auto* view = dialog->findChild<QTableView*>("tableView");
            QCOMPARE(view->model()->index(0, 0).data().toString(), QString("1001"));
            QCOMPARE(view->model()->index(0, 2).data().toString(), QString("51-Multisensor Detector S"));
        }));
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxes().value(0).text));
        // A new manager loads its own data, so the check does not rest on what the dialog holds.
        specManager stored;
        stored.initData(0, 0);
        QCOMPARE(stored.m_mapData.value("1001").value<SpecPtr>()->defaultDevType, QString("51-Multisensor Detector S"));
    }
};

QTEST_MAIN(tst_typeTransfers)
#include "tst_typeTransfers.moc"
