/*
 * Tests the group form against a project database: two check box tables, one for events and one
 * for commands, edit parts of one bit mask per panel. Form loads the manager, plants two known
 * masks and shows the window. The tests then click boxes and read the result back by SQL with
 * stored(), while the triggers set up by countWrites() tell how often the group table was written.
 * Counting has to start after Form is built, since its own setMask() calls save too.
 */
#include "FixtureProject.h"
#include "FixtureTest.h"
#include "TableDriver.h"
#include "ViewTexts.h"

#include "Manager/groupManager.h"
#include "UI/group/FormGroup.h"

#include <QSqlQuery>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QHeaderView>
#include <QtTest>

namespace {

// The panel whose group table is opened; its own row, row 1 in both tables, is disabled.
const int Seen = FixtureProject::VelaId;

// The stored mask text of panel `id` in the seen panel's group table.
QString stored(int id)
{
    QSqlQuery query(TempProject::db());
    // The table name is formatted in because a placeholder can bind only a value. A failed query
    // or a missing row gives a null string, which matches no mask the tests expect.
    query.prepare(QString("select groupdata from GroupInfo_%1 where panelid = ?").arg(Seen));
    query.addBindValue(id);
    return query.exec() && query.next() ? QString::fromLatin1(query.value(0).toByteArray()) : QString();
}

// Counts the writes into the seen panel's group table.
bool countWrites()
{
    // The plain create fails if WriteCount exists, so this works once per database, and the group
    // table must exist before its triggers. Inserts and updates count alike.
    QSqlQuery query(TempProject::db());
    return query.exec("create table WriteCount (n integer)") && query.exec("insert into WriteCount values (0)")
           && query.exec(QString("create trigger CountInsert after insert on GroupInfo_%1 begin "
                                 "update WriteCount set n = n + 1; end").arg(Seen))
           && query.exec(QString("create trigger CountUpdate after update on GroupInfo_%1 begin "
                                 "update WriteCount set n = n + 1; end").arg(Seen));
}

int writes()
{
    // A failed query gives -1, so a broken counter cannot pass as zero writes.
    QSqlQuery query(TempProject::db());
    return query.exec("select n from WriteCount") && query.next() ? query.value(0).toInt() : -1;
}

QStringList checks(QTableWidget* table, int row)
{
    QStringList list;
    // Column 0 holds the panel id, so the mask boxes start at column 1.
    for (int c = 1; c < table->columnCount(); ++c)
        list << (table->item(row, c)->checkState() == Qt::Checked ? "x" : "-");
    return list;
}

struct Form
{
    groupManager manager;
    FormGroup* form = nullptr;
    QTableWidget* event = nullptr;
    QTableWidget* cmd = nullptr;
    Form()
    {
        manager.initData(Seen, 0);
        // Bits 0 to 4 are event columns 1 to 5, bits 5 to 11 are command columns 1 to 7. So 001f
        // means all events and no command; f0ff adds the first three commands and four high bits
        // that have no column. Both are set before the form is built, so its first fill shows
        // them.
        setMask(10, "001f");
        setMask(4, "f0ff");
        form = new FormGroup(&manager);
        form->resize(900, 600);
        form->show();
        if (!QTest::qWaitForWindowExposed(form))
            qWarning("form not exposed");
        event = form->findChild<QTableWidget*>("tableWidget_Event");
        cmd = form->findChild<QTableWidget*>("tableWidget_Cmd");
    }
    // The body runs before the members are destroyed, so the form goes while its manager is still
    // alive.
    ~Form() { delete form; }
    void setMask(int id, const char* hex)
    {
        // The key is plain decimal text, "10", not the padded "010" of the ID column. The id must
        // be in the map, as the pointer is used at once.
        GroupPtr group = manager.m_mapData.value(QString::number(id)).value<GroupPtr>();
        group->data = QByteArray::fromHex(hex);
        manager.saveValue(QVariant::fromValue(group));
    }
    void show(QTableWidget* table)
    {
        // A table on the hidden tab can take neither a real click nor the focus. It must be a
        // direct child of its tab page, since the page is what gets selected.
        form->findChild<QTabWidget*>("tabWidget")->setCurrentWidget(table->parentWidget());
    }
    // A real click on the check box of a cell.
    void clickBox(QTableWidget* table, int row, int column)
    {
        show(table);
        clickCheckBox(table, row, column);
    }
};

} // namespace

class tst_FormGroup : public FixtureTest
{
    Q_OBJECT
private slots:
    void rowsAndMasks()
    {
        Form f;
        QCOMPARE(f.form->findChild<QTabWidget*>("tabWidget")->currentIndex(), 0);
        QCOMPARE(headerTexts(f.event), QStringList({"ID", "Alarm", "Supervisory", "Fault", "Disable", "Status"}));
        QCOMPARE(headerTexts(f.cmd), QStringList({"ID", "ACK", "Reset", "Start/Stop", "Silence Alarm",
                                                  "Silence Buzzer", "Re-sound", "EVAC"}));
        for (QTableWidget* table : {f.event, f.cmd}) {
            QCOMPARE(columnTexts(table->model(), 0), QStringList({"001", "002", "004", "010"}));
            for (int c = 0; c < table->columnCount(); ++c) {
                QVERIFY(!(table->item(1, c)->flags() & Qt::ItemIsEnabled)); // own panel
                QVERIFY(table->item(0, c)->flags() & Qt::ItemIsEnabled);
                // The header text is whole in the tab's bold font.
                const QString header = table->horizontalHeaderItem(c)->text();
                QVERIFY2(table->horizontalHeader()->fontMetrics().horizontalAdvance(header) < table->columnWidth(c),
                         qPrintable(header));
            }
        }
        QCOMPARE(checks(f.event, 0), QStringList({"x", "x", "x", "x", "x"}));
        QCOMPARE(checks(f.cmd, 0), QStringList({"x", "x", "x", "x", "x", "x", "x"}));
        QCOMPARE(checks(f.event, 3), QStringList({"x", "x", "x", "x", "x"}));
        QCOMPARE(checks(f.cmd, 3), QStringList({"-", "-", "-", "-", "-", "-", "-"}));
        QCOMPARE(checks(f.cmd, 2), QStringList({"x", "x", "x", "-", "-", "-", "-"}));
    }

    void clicksStore()
    {
        Form f;
        QVERIFY(countWrites());
        f.clickBox(f.cmd, 3, 4); // Silence Alarm of panel 10
        QCOMPARE(f.cmd->item(3, 4)->checkState(), Qt::Checked);
        // Command column 4 is bit 8, so 001f becomes 011f; event column 1 is bit 0, so the next
        // click gives 011e.
        QCOMPARE(stored(10), QString("011f"));
        f.clickBox(f.event, 3, 1); // Alarm
        QCOMPARE(stored(10), QString("011e"));
        // Bits 12 to 15 stay whatever is clicked.
        f.clickBox(f.cmd, 2, 7);
        f.clickBox(f.event, 2, 5);
        // Command column 7 sets bit 11 and event column 5 clears bit 4: f0ff, f8ff, f8ef.
        QCOMPARE(stored(4), QString("f8ef"));
        QCOMPARE(writes(), 4);

        // After two rebuilds one click still stores once.
        emit f.manager.sigRefreshUI();
        // A rebuild that connected the click signal once more would push the count below past 5.
        emit f.manager.sigRefreshUI();
        QCOMPARE(checks(f.event, 3), QStringList({"-", "x", "x", "x", "x"}));
        f.clickBox(f.event, 3, 1);
        QCOMPARE(stored(10), QString("011f"));
        QCOMPARE(writes(), 5);

        // The id column, the own row and a direct call store nothing.
        f.clickBox(f.event, 3, 0);
        f.clickBox(f.event, 1, 1);
        QCOMPARE(f.event->item(1, 1)->checkState(), Qt::Checked);
        f.form->sltCellClicked(3, 1);
        QCOMPARE(writes(), 5);
    }

    // A form kept hidden may outlive the node's manager: clicks then store nothing.
    void outlivesItsManager()
    {
        auto* manager = new groupManager;
        manager->initData(Seen, 0);
        QVERIFY(countWrites());
        FormGroup form(manager);
        delete manager;
        auto* event = form.findChild<QTableWidget*>("tableWidget_Event");
        // This form is not shown, so the click is played by hand: first the box changes, then the
        // signal goes out.
        event->item(0, 1)->setCheckState(Qt::Unchecked);
        emit event->cellClicked(0, 1);
        QCOMPARE(writes(), 0);
    }

    // The keyboard cannot toggle a box: it would show a mask not stored.
    void spaceChangesNothing()
    {
        Form f;
        QVERIFY(countWrites());
        f.show(f.event);
        f.event->setFocus();
        // By default Qt toggles a checkable current cell on Space without sending cellClicked, so
        // the box must be seen to stay as it was.
        f.event->setCurrentCell(3, 2);
        QTest::keyClick(f.event, Qt::Key_Space);
        QCOMPARE(f.event->item(3, 2)->checkState(), Qt::Checked);
        QCOMPARE(writes(), 0);
        QCOMPARE(stored(10), QString("001f"));
    }
};

QTEST_MAIN(tst_FormGroup)
#include "tst_FormGroup.moc"
