/*
 * Tests the log form: records fall into tabs by type and are paged by 100, with a label, two
 * buttons and a time text that depends on the panel type. writeLog() replaces a panel's log
 * through a manager of its own; Form then opens a second manager and the form on that panel. So
 * the log is written before Form is built, or sigRefreshUI is sent afterwards. Both must be given
 * the same panel type, since the time is stored in that type's form.
 */
#include "FixtureProject.h"
#include "FixtureTest.h"
#include "ViewTexts.h"

#include "Manager/logManager.h"
#include "UI/log/FormLog.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

namespace {

// Month, day, hour, minute and second are 5, 6, 7, 8 and 9, so a swapped field shows up in the
// expected texts.
const QDateTime kStart(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);

// A log of `count` records of `recordType` on panel `panelId`, stored in
// the panel type's own time form; record i is one minute after record i - 1.
void writeLog(int panelId, int panelType, int count, int recordType = 1, int devType = 1)
{
    logManager logs;
    logs.setPanelType(panelType);
    logs.initData(panelId, 0);
    // Dropping and recreating the table removes the fixture's own records, so the tab counts come
    // from `count` alone.
    logs.deleteDbTable(panelId);
    logs.newDbTable(panelId);
    // One transaction spans the loop, so 250 records cost one commit.
    logs.transaction();
    for (int i = 0; i < count; ++i) {
        LogInfoPtr log(new LogInfo);
        log->nId = i + 1;
        // Type 1 lands on the Alarm tab and type 3 on the Fault tab; both also count under All
        // Events.
        log->nRecordType = recordType;
        log->strRecordName = QString("Event %1").arg(i + 1);
        log->strOperateType = "Event";
        // Record 250 is 249 minutes after the start, at 11:17:09 on the same day.
        log->dtOccurTime = log->dtShowTime = kStart.addSecs(60 * i);
        log->nControllerId = panelId;
        log->strDeviceNumber = "000001001";
        log->nDeviceType = devType;
        log->strContent = "Details";
        logs.saveValue(QVariant::fromValue(log));
    }
    logs.commit();
}

struct Form
{
    logManager manager;
    FormLog* form;
    explicit Form(int panelId = FixtureProject::MainId, int panelType = Lumox_LPCB)
    {
        manager.setPanelType(panelType);
        manager.initData(panelId, 0);
        form = new FormLog(&manager, panelId);
        form->show();
    }
    ~Form() { delete form; }
    QTabWidget* tabs() const { return form->findChild<QTabWidget*>("tabWidget"); }
    QTableWidget* table(const char* name) const { return form->findChild<QTableWidget*>(name); }
    QString label() const { return form->findChild<QLabel*>("label")->text(); }
    QPushButton* prev() const { return form->findChild<QPushButton*>("btnPrev"); }
    QPushButton* next() const { return form->findChild<QPushButton*>("btnNext"); }
    // arg() writes a bool as 1 or 0, with the previous button first: "10" means only that one is
    // enabled.
    QString buttons() const { return QString("%1%2").arg(prev()->isEnabled()).arg(next()->isEnabled()); }
    QStringList titles() const
    {
        QStringList list;
        for (int i = 0; i < tabs()->count(); ++i)
            list << tabs()->tabText(i);
        return list;
    }
};

} // namespace

class tst_FormLog : public FixtureTest
{
    Q_OBJECT
private slots:
    // The fixture's log: the first show is already on Alarm page 1.
    void firstShow()
    {
        Form f;
        QCOMPARE(f.tabs()->currentIndex(), 0);
        // All Events counts the records of the other tabs together: 2 alarms and 1 fault make 3.
        QCOMPARE(f.titles(), QStringList({"Alarm (2)", "Supervisory (0)", "Fault (1)", "Disable (0)", "Status (0)",
                                          "All Events (3)"}));
        QTableWidget* alarms = f.table("tableWidget_Alarm");
        QCOMPARE(headerTexts(alarms), QStringList({"Time", "Event Type", "Code", "Dev Type", "Details", "Panel"}));
        QCOMPARE(alarms->rowCount(), 2);
        // The latest on top.
        QCOMPARE(rowTexts(alarms, 0), QStringList({"2024-03-01 08:31:00", "Fire alarm", "000001001",
                                                   "01-" + config::instance()->devType2name(1), "Fire alarm", "1"}));
        QCOMPARE(rowTexts(alarms, 1).value(0), QString("2024-03-01 08:30:00"));
        QCOMPARE(f.label(), QString("1/1"));
        QCOMPARE(f.buttons(), QString("00"));
    }

    // Paging by 100 records.
    void paging()
    {
        // `labels` and `rows` have one entry per page, so labels.size() is the page count. The
        // empty log still has one entry, "0/0" with no rows.
        struct Case { int count; QStringList labels; QList<int> rows; };
        const Case cases[] = {
            {0, {"0/0"}, {0}},
            {100, {"1/1"}, {100}},
            {101, {"1/2", "2/2"}, {100, 1}},
            {250, {"1/3", "2/3", "3/3"}, {100, 100, 50}},
        };
        for (const Case& c : cases) {
            writeLog(FixtureProject::MainId, Lumox_LPCB, c.count);
            Form f;
            QTableWidget* alarms = f.table("tableWidget_Alarm");
            QCOMPARE(f.titles().first(), QString("Alarm (%1)").arg(c.count));
            for (int page = 0; page < c.labels.size(); ++page) {
                if (page > 0)
                    QTest::mouseClick(f.next(), Qt::LeftButton);
                QCOMPARE(f.label(), c.labels.at(page));
                QCOMPARE(alarms->rowCount(), c.rows.at(page));
                QCOMPARE(f.prev()->isEnabled(), page > 0);
                QCOMPARE(f.next()->isEnabled(), page + 1 < c.labels.size());
                // Pages run from oldest to newest, but the rows within a page run newest first.
                // With 250 records, page index 2 has 50 rows and its row 49 holds record 201.
                if (c.count > 0) // the first record of the page on the last row
                    QCOMPARE(alarms->item(c.rows.at(page) - 1, 1)->text(), QString("Event %1").arg(page * 100 + 1));
            }
            // The loop ends on the last page, so one step back gives the label before it, "2/3"
            // for 250 records. With a single page the previous button is disabled.
            if (c.labels.size() > 1) {
                QTest::mouseClick(f.prev(), Qt::LeftButton);
                QCOMPARE(f.label(), c.labels.at(c.labels.size() - 2));
            }
        }
    }

    // Each tab keeps its page; a refresh after the log shrank keeps it too.
    void tabMemoryAndShrink()
    {
        writeLog(FixtureProject::MainId, Lumox_LPCB, 250);
        Form f;
        QTest::mouseClick(f.next(), Qt::LeftButton);
        QTest::mouseClick(f.next(), Qt::LeftButton);
        QCOMPARE(f.label(), QString("3/3"));
        // The 250 records are all alarms, so Fault is empty here, while All Events holds the same
        // 250.
        f.tabs()->setCurrentIndex(LOGTYPE_FAULT);
        QCOMPARE(f.label(), QString("0/0"));
        f.tabs()->setCurrentIndex(LOGTYPE_ALARM);
        QCOMPARE(f.label(), QString("3/3"));
        QCOMPARE(f.table("tableWidget_Alarm")->rowCount(), 50);
        // All Events opens on its own first page, not on the third page that Alarm was left on.
        f.tabs()->setCurrentIndex(LOGTYPE_ALLEVENTS);
        QCOMPARE(f.label(), QString("1/3"));

        f.tabs()->setCurrentIndex(LOGTYPE_ALARM);
        QTest::mouseClick(f.prev(), Qt::LeftButton);
        QCOMPARE(f.label(), QString("2/3"));
        writeLog(FixtureProject::MainId, Lumox_LPCB, 50);
        // writeLog() worked through another manager, so this form's manager has to announce the
        // change.
        emit f.manager.sigRefreshUI();
        QCOMPARE(f.titles().first(), QString("Alarm (50)"));
        // Page 2 would begin at record 101, past the 50 that are left, so no rows show. The label
        // already reads "1/1", and the previous button stays enabled as the way back.
        QCOMPARE(f.table("tableWidget_Alarm")->rowCount(), 0);
        QCOMPARE(f.label(), QString("1/1"));
        QCOMPARE(f.buttons(), QString("10"));
        QTest::mouseClick(f.prev(), Qt::LeftButton);
        QCOMPARE(f.label(), QString("1/1"));
        // The label is the same before and after the click, so the row count is what proves the
        // step to page 1.
        QCOMPARE(f.table("tableWidget_Alarm")->rowCount(), 50);
    }

    // Time by panel type, device type texts.
    void cellTexts()
    {
        struct Case { int panelType; int devType; const char* time; QString type; };
        // One start time reads differently by panel type: Lumo8 shows neither year nor seconds,
        // and type 0 gives an empty text. Device codes are padded to two digits, 5 to "05", while
        // 120 stays whole. The names of 5 and 120 come from config, so their wording is not fixed
        // here.
        const Case cases[] = {
            {Lumox_LPCB, 5, "2024-05-06 07:08:09", "05-" + config::instance()->devType2name(5)},
            {CONTROLLER_VelaN, 120, "07:08 24-05", "120-" + config::instance()->devType2name(120)},
            {CONTROLLER_Lumo8, 200, "05-06 07:08", "200-Undefined"},
            {0, 70, "", "70-Fixture sounder"},
        };
        for (const Case& c : cases) {
            // The panel id is the same in each case and only the type changes, so the Panel column
            // reads 10 throughout.
            writeLog(FixtureProject::Lumo8Id, c.panelType, 1, 3, c.devType);
            Form f(FixtureProject::Lumo8Id, c.panelType);
            f.tabs()->setCurrentIndex(LOGTYPE_FAULT);
            QTableWidget* faults = f.table("tableWidget_Fault");
            QCOMPARE(faults->rowCount(), 1);
            QCOMPARE(faults->item(0, 0)->text(), QString(c.time));
            QCOMPARE(faults->item(0, 3)->text(), c.type);
            QCOMPARE(faults->item(0, 5)->text(), QString("10"));
        }
    }
};

QTEST_MAIN(tst_FormLog)
#include "tst_FormLog.moc"
