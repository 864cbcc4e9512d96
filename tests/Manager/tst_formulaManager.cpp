/*
 * Checks how a formulaManager keeps linkage formulas in step between three tables of controller 3
 * (one for the formula, one for its inputs, one for its outputs) and two structures in memory, a
 * list per formula type and a map by id. Tests build formulas with small helpers, pass them to the
 * manager, then read the tables through column() and the memory directly. Where the stored form
 * matters, reloaded() makes a second manager that knows only the database. Dropped tables and a
 * cancel during an import show that a broken operation leaves both sides as they were. The last
 * two tests cover the readable text of a formula and the search by device.
 */
#include "Manager/FormulaText.h"
#include "FormulaFixtures.h"
#include "Manager/formulaManager.h"
#include "Comm/HeartEvent.h"
#include "TempAppDb.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

namespace {

using FormulaFixtures::item;

// Builds on the input fixture and then sets bOut, so inputs and outputs share one item type and
// differ by that flag. The delay is text, and without an argument it stays a null string.
FEPtr out(int devType, int state, const QString& z0, const QString& d0, const QString& delay = QString())
{
    FEPtr e = item(devType, state, z0, d0);
    e->bOut = true;
    e->strDelayTime = delay;
    return e;
}

// Each inner list of rows is one input row, stored under its own InIndex; the items within a row
// are numbered by Sequence.
FormulaPtr formula(FormulaType type, QList<QList<FEPtr>> rows, QList<FEPtr> outs,
                   const QString& title = QString())
{
    FormulaPtr f(new Formula);
    f->type = type;
    f->title = title;
    f->listInItems = rows;
    f->listOutItems = outs;
    return f;
}

// The smallest complete formula, one input and one output, so each one stored adds exactly one row
// to each of the three tables. The title tells them apart in the results.
FormulaPtr simple(FormulaType type, const QString& title)
{
    return formula(type, {{item(13, 1, "000001", "001")}}, {out(22, 8, "000002", "")}, title);
}

EventPtr defineEvent(int id, int type, const QString& content)
{
    QSharedPointer<FormulaDefineEvent> ev(new FormulaDefineEvent);
    ev->m_nPanelId = 3;
    ev->m_nId = id;
    ev->m_nType = type;
    ev->m_strContend = content;
    return ev;
}

// Joins the first column of the result with commas, so queries for several columns glue them
// together with || first. A failed statement returns its own text, which makes the mismatch
// readable in the test log.
QString column(const QString& sql)
{
    QSqlQuery query(QSqlDatabase::database(dbManager::projectConnection()));
    QStringList values;
    if (!query.exec(sql))
        return "<" + sql + " failed>";
    while (query.next())
        values << query.value(0).toString();
    return values.join(',');
}

// A failing QVERIFY2 leaves only this helper: the test is marked as failed, but the caller runs
// on.
void exec(const QString& sql)
{
    QSqlQuery query(QSqlDatabase::database(dbManager::projectConnection()));
    QVERIFY2(query.exec(sql), qPrintable(sql));
}

QStringList titles(const QList<FormulaPtr>& list)
{
    QStringList result;
    for (const FormulaPtr& f : list)
        result << f->title;
    return result;
}

// Sets the cancel flag of the manager it watches after the first stored formula.
class Canceller : public QObject
{
public:
    explicit Canceller(dbManager* manager) : m_manager(manager)
    {
        // The lambda runs inside the signal, as both objects live in one thread, so the flag is
        // set before the import takes its next formula. Passing this as the context ends the
        // connection when the Canceller goes out of scope.
        QObject::connect(manager, &dbManager::sigSendSaveProcess, this,
                         [this](int) { m_manager->setCancelState(true); });
    }
    dbManager* m_manager;
};

} // namespace

class tst_formulaManager : public QObject
{
    Q_OBJECT
private:
    TempAppDb* m_app = nullptr;
    formulaManager* m_manager = nullptr;

    // Gives a manager filled from the tables alone. The caller owns it and holds it in a
    // QScopedPointer, which also frees it when a QCOMPARE returns early.
    formulaManager* reloaded()
    {
        auto* manager = new formulaManager;
        manager->initData(3, 0);
        return manager;
    }

private slots:
    void init()
    {
        m_app = new TempAppDb;
        QVERIFY(m_app->isValid());
        // Created after the database, because initData() reads the tables of controller 3;
        // cleanup() deletes the manager first for the same reason.
        m_manager = new formulaManager;
        m_manager->initData(3, 0);
    }

    void cleanup()
    {
        delete m_manager;
        m_manager = nullptr;
        delete m_app;
        m_app = nullptr;
    }

    void storedRowsAndLoadedBack()
    {
        // An item with an end zone, a step and an addition; the last two share one column once
        // stored.
        FEPtr stepped = item(13, 1, "000001", "", "000004", "");
        stepped->nStep = 5;
        stepped->nAddition = 2;
        FEPtr neighbours = out(22, 8, "000003", "*");
        neighbours->nNeighborCount = 2;
        // Three input rows with 2, 1 and 3 items, so that the row number and the number within the
        // row cannot be mixed up unnoticed.
        FormulaPtr f = formula(FormulaType_Action,
            {{item(13, 6, "000001", "7"), stepped},
             {item(14, 6, "000002", "")},
             {item(15, 6, "000003", "12"), item(16, 6, "000003", "1", "", "9"), item(17, 6, "1", "1")}},
            {out(22, 7, "000005", "", "10"), neighbours}, "T");
        f->description = "D";
        f->linkType = FormulaLinkType_NOR;
        f->bCanRestore = true;
        f->nLifeTime = 30;

        const int id = m_manager->insertLinkageFormula(f);
        QVERIFY(id > 0);
        // The insert writes the new id back into the caller's formula, and the list holds that
        // same object, not a copy. The map key is the id as text.
        QCOMPARE(f->nId, id);
        QCOMPARE(m_manager->m_hashFormula.value(FormulaType_Action), QList<FormulaPtr>{f});
        QCOMPARE(m_manager->m_mapData.keys(), QStringList{QString::number(id)});

        // The link type is stored in Level: 512 stands for NOR here, and 256 for NAND in
        // updateRewritesFormula().
        QCOMPARE(column("select Level||'/'||CanRestore||'/'||Lifetime||'/'||ControllerId from FormulaInfo_3"),
                 QString("512/1/30/3"));
        // Both numbers start at 1, and Sequence starts again with each input row.
        QCOMPARE(column("select InIndex||'.'||Sequence from FormulaInItems_3 order by Id"),
                 QString("1.1,1.2,2.1,3.1,3.2,3.3"));
        // Step and addition are packed into one number: addition 2 and step 5 give 2 * 100 + 5 =
        // 205. The loaded item has them apart again.
        QCOMPARE(column("select Step from FormulaInItems_3 order by Id"), QString("0,205,0,0,0,0"));
        QCOMPARE(column("select distinct ControllerId from FormulaInItems_3"), QString("3"));
        // Output rows carry the formula's own panel id: 0 for one made in the editor.
        QCOMPARE(column("select ControllerId||'/'||Sequence||'/'||DelayTime||'/'||Neighbor from FormulaOutItems_3 order by Id"),
                 QString("0/1/10/0,0/2//2"));

        QScopedPointer<formulaManager> loaded(reloaded());
        const QList<FormulaPtr> list = loaded->m_hashFormula.value(FormulaType_Action);
        QCOMPARE(list.size(), 1);
        const FormulaPtr back = list.first();
        // After loading, map and list point to the same object, so a change made through one is
        // seen through the other.
        QCOMPARE(loaded->m_mapData.value(QString::number(id)).value<FormulaPtr>(), back);
        QCOMPARE(back->nId, id);
        // The formula was built without a panel id; loading sets it to the controller the manager
        // was opened for.
        QCOMPARE(back->nPanelId, 3);
        QCOMPARE(int(back->linkType), int(FormulaLinkType_NOR));
        QVERIFY(back->bCanRestore);
        QCOMPARE(back->nLifeTime, 30);
        QCOMPARE(back->title, QString("T"));
        QCOMPARE(back->description, QString("D"));
        QCOMPARE(back->listInItems.size(), 3);
        QCOMPARE(back->listInItems[0].size(), 2);
        QCOMPARE(back->listInItems[1].size(), 1);
        QCOMPARE(back->listInItems[2].size(), 3);
        // Device numbers come back with three digits, "7" as "007" and "9" as "009", while an
        // empty number and "*" stay as they are.
        QCOMPARE(back->listInItems[0][0]->strDevNum0, QString("007"));
        QCOMPARE(back->listInItems[0][1]->nStep, 5);
        QCOMPARE(back->listInItems[0][1]->nAddition, 2);
        QCOMPARE(back->listInItems[0][1]->strZone1, QString("000004"));
        QCOMPARE(back->listInItems[0][1]->strDevNum0, QString(""));
        QCOMPARE(back->listInItems[2][1]->strDevNum1, QString("009"));
        QCOMPARE(back->listInItems[2][2]->nDevType, 17);
        QCOMPARE(back->listOutItems.size(), 2);
        QCOMPARE(back->listOutItems[0]->strDelayTime, QString("10"));
        QCOMPARE(back->listOutItems[0]->nState, 7);
        QVERIFY(back->listOutItems[0]->bOut);
        QCOMPARE(back->listOutItems[1]->strDevNum0, QString("*"));
        QCOMPARE(back->listOutItems[1]->nNeighborCount, 2);
        // The text form is the same for both, although the formula was built with "7" and the
        // loaded one holds "007".
        QCOMPARE(FormulaText::formulaPart(back), FormulaText::formulaPart(f));
    }

    void updateRewritesFormula()
    {
        FormulaPtr f = simple(FormulaType_Mix, "old");
        const int id = m_manager->insertLinkageFormula(f);
        // A second entry of the same id in the list: both are replaced.
        m_manager->m_hashFormula[FormulaType_Mix].append(f->clone());
        // After a controller renumbering the rows still name the old controller.
        exec("update FormulaInfo_3 set ControllerId = 9");

        // Editing a clone leaves the listed objects untouched until the update, so the comparisons
        // below show the manager's work and not a shared pointer.
        FormulaPtr edited = f->clone();
        edited->title = "new";
        edited->linkType = FormulaLinkType_NAND;
        edited->listInItems = {{item(13, 1, "000001", "001")}, {item(14, 3, "000002", "")}};
        edited->listOutItems = {out(22, 9, "000004", "")};
        QVERIFY(m_manager->updateLinkageFormula(edited));

        QCOMPARE(column("select Title||'/'||Level from FormulaInfo_3"), QString("new/256"));
        // The single old input row is gone and two new ones are there. Each item sits in an input
        // row of its own, hence InIndex 1 and 2.
        QCOMPARE(column("select DevType||'/'||InIndex from FormulaInItems_3 order by Id"), QString("13/1,14/2"));
        QCOMPARE(column("select DevType||'/'||State from FormulaOutItems_3"), QString("22/9"));
        // QList compares the shared pointers, so this asks for the edited object itself in both
        // places, not for an equal copy.
        QCOMPARE(m_manager->m_hashFormula.value(FormulaType_Mix), (QList<FormulaPtr>{edited, edited}));
        QCOMPARE(m_manager->m_mapData.value(QString::number(id)).value<FormulaPtr>(), edited);

        // A formula that is not stored is refused and changes nothing.
        FormulaPtr unknown = simple(FormulaType_Mix, "ghost");
        // An id that no row has. The two input rows counted below show that the update neither
        // removed nor added items before it gave up.
        unknown->nId = id + 100;
        QVERIFY(!m_manager->updateLinkageFormula(unknown));
        QCOMPARE(column("select count(*) from FormulaInItems_3"), QString("2"));
        QCOMPARE(m_manager->m_hashFormula.value(FormulaType_Mix).size(), 2);
    }

    // The lists are kept by type, so a changed type means that the formula must leave one list and
    // enter another.
    void updateMovesFormulaToItsNewType()
    {
        FormulaPtr copied = simple(FormulaType_Alarm, "copied");
        FormulaPtr inPlace = simple(FormulaType_Alarm, "in place");
        FormulaPtr stays = simple(FormulaType_Alarm, "stays");
        for (const FormulaPtr& f : {copied, inPlace, stays})
            QVERIFY(m_manager->insertLinkageFormula(f) > 0);

        // The editor saves an edited copy, or the listed object changed in place.
        FormulaPtr edited = copied->clone();
        edited->type = FormulaType_Mix;
        QVERIFY(m_manager->updateLinkageFormula(edited));
        // This is the object in the Alarm list itself, which now already says Fault. Looking only
        // under its current type would miss the old entry and leave the formula in two lists.
        inPlace->type = FormulaType_Fault;
        QVERIFY(m_manager->updateLinkageFormula(inPlace));

        QCOMPARE(m_manager->m_hashFormula.value(FormulaType_Alarm), QList<FormulaPtr>{stays});
        QCOMPARE(m_manager->m_hashFormula.value(FormulaType_Mix), QList<FormulaPtr>{edited});
        QCOMPARE(m_manager->m_hashFormula.value(FormulaType_Fault), QList<FormulaPtr>{inPlace});

        // Memory now agrees with what a reload gives.
        QScopedPointer<formulaManager> loaded(reloaded());
        QCOMPARE(titles(loaded->m_hashFormula.value(FormulaType_Alarm)), QStringList{"stays"});
        QCOMPARE(titles(loaded->m_hashFormula.value(FormulaType_Mix)), QStringList{"copied"});
        QCOMPARE(titles(loaded->m_hashFormula.value(FormulaType_Fault)), QStringList{"in place"});
    }

    void deleteAndClear()
    {
        FormulaPtr a = simple(FormulaType_Alarm, "a");
        FormulaPtr b = simple(FormulaType_Alarm, "b");
        FormulaPtr c = simple(FormulaType_Fault, "c");
        for (const FormulaPtr& f : {a, b, c})
            QVERIFY(m_manager->insertLinkageFormula(f) > 0);

        // Given the listed object, the delete clears the list entry, the map entry and the rows in
        // all three tables.
        QVERIFY(m_manager->deleteLinkageFormula(a));
        QCOMPARE(titles(m_manager->m_hashFormula.value(FormulaType_Alarm)), QStringList{"b"});
        QVERIFY(!m_manager->m_mapData.contains(QString::number(a->nId)));
        QCOMPARE(column(QString("select count(*) from FormulaInItems_3 where FormulaId = %1").arg(a->nId)), QString("0"));
        QCOMPARE(column(QString("select count(*) from FormulaOutItems_3 where FormulaId = %1").arg(a->nId)), QString("0"));

        // Deleting a copy (another object) removes its rows, not the list entry.
        QVERIFY(m_manager->deleteLinkageFormula(b->clone()));
        QCOMPARE(titles(m_manager->m_hashFormula.value(FormulaType_Alarm)), QStringList{"b"});
        QCOMPARE(column("select Title from FormulaInfo_3"), QString("c"));

        QVERIFY(m_manager->insertLinkageFormula(simple(FormulaType_Alarm, "d")) > 0);
        // Clearing by type removes "d", which is in the database and in memory, as well as "b",
        // which is left in memory only. The Fault formula keeps its list entry, its map entry and
        // its rows.
        QVERIFY(m_manager->clearFormula(FormulaType_Alarm));
        QVERIFY(m_manager->m_hashFormula.value(FormulaType_Alarm).isEmpty());
        QCOMPARE(titles(m_manager->m_hashFormula.value(FormulaType_Fault)), QStringList{"c"});
        QCOMPARE(m_manager->m_mapData.keys(), QStringList{QString::number(c->nId)});
        QCOMPARE(column("select Title from FormulaInfo_3"), QString("c"));
        QCOMPARE(column("select distinct FormulaId from FormulaInItems_3"), QString::number(c->nId));
        QCOMPARE(column("select distinct FormulaId from FormulaOutItems_3"), QString::number(c->nId));
    }

    // The loops below insert 2 * 2 * 2 * 2 = 16 rows, each with KeyType 1. Storing a mix formula
    // must turn exactly the two it refers to into KeyType 9.
    void mixFormulaMarksKeysAndLeds()
    {
        // Keys and LEDs of key panels 1 and 2 on this controller (3) and another (4).
        for (int controller : {3, 4})
            for (int panel : {1, 2})
                for (int type : {1, 2})
                    for (int number : {3, 5})
                        exec(QString("insert into KeyInfo (ControllerID, PanelNo, KeyNo, Type, KeyType) "
                                     "values (%1, %2, %3, %4, 1)").arg(controller).arg(panel).arg(number).arg(type));
        // For keys and LEDs the zone field holds the key panel and the device field the number:
        // the input is key 5 on panel 2, the output LED 3 on panel 1.
        FormulaPtr f = formula(FormulaType_Mix, {{item(FormulaDev_ZcpKey, 36, "2", "5")}},
                               {out(FormulaDev_ZcpLed, 1, "1", "3", "2")});
        QVERIFY(m_manager->insertLinkageFormula(f) > 0);
        // The LED matches the row with Type 1 and the key the row with Type 2. The same numbers
        // under controller 4 stay unmarked.
        QCOMPARE(column("select ControllerID||'/'||PanelNo||'/'||KeyNo||'/'||Type from KeyInfo "
                        "where KeyType = 9 order by ControllerID, Type"),
                 QString("3/1/3/1,3/2/5/2"));

        // A formula of another type marks nothing.
        exec("update KeyInfo set KeyType = 1");
        // Key 3 on panel 1 does exist in the table, so the count of 0 comes from the formula's
        // type and not from a missing row.
        f = formula(FormulaType_Alarm, {{item(FormulaDev_ZcpKey, 36, "1", "3")}}, {out(22, 8, "1", "")});
        QVERIFY(m_manager->insertLinkageFormula(f) > 0);
        QCOMPARE(column("select count(*) from KeyInfo where KeyType = 9"), QString("0"));
    }

    void failedInsertKeepsNothing()
    {
        // Without the output table the insert fails only after the formula and its inputs could be
        // written, so the empty tables below show that those writes are undone.
        exec("drop table FormulaOutItems_3");
        FormulaPtr f = simple(FormulaType_Mix, "lost");
        f->nId = 0;
        QCOMPARE(m_manager->insertLinkageFormula(f), -1);
        QCOMPARE(f->nId, 0);
        // The path through a QVariant reports the same failure as false instead of -1.
        QVERIFY(!m_manager->saveValue(QVariant::fromValue(simple(FormulaType_Mix, "lost too"))));
        QCOMPARE(column("select count(*) from FormulaInfo_3"), QString("0"));
        QCOMPARE(column("select count(*) from FormulaInItems_3"), QString("0"));
        QVERIFY(m_manager->m_hashFormula.value(FormulaType_Mix).isEmpty());
        QVERIFY(m_manager->m_mapData.isEmpty());
    }

    // An import replaces formulas type by type: only types for which a readable definition arrived
    // are cleared first, so the Alarm formula stays while both old Action formulas go.
    void importReplacesUploadedType()
    {
        for (const QString& t : {"old1", "old2"})
            QVERIFY(m_manager->insertLinkageFormula(simple(FormulaType_Action, t)) > 0);
        FormulaPtr alarm = simple(FormulaType_Alarm, "kept");
        QVERIFY(m_manager->insertLinkageFormula(alarm) > 0);

        QSignalSpy progress(m_manager, &dbManager::sigSendSaveProcess);
        QSignalSpy refresh(m_manager, &dbManager::sigRefreshUI);
        // Four events, of which two can be used: the heartbeat is no definition and the second
        // definition cannot be parsed. Behind the semicolon the content carries, among others, the
        // title and, last, the life time.
        const QList<EventPtr> events = {
            EventPtr(new HeartEvent),
            defineEvent(1, FormulaType_Action, "1,1,13 = 2,0,22,e;=d=up1=0"),
            defineEvent(2, FormulaType_Action, "unreadable"),
            defineEvent(3, FormulaType_Action, "1,1,13+2,0,14 &!= 2,0,22,g;=d=up2=5")};
        QVERIFY(m_manager->saveValue(events));

        QCOMPARE(progress.size(), 3);
        // Progress starts at the number of events and counts stored formulas: 4 for "up1", 5 for
        // "up2", and 6 to close.
        QCOMPARE(progress[0][0].toInt(), 4);
        QCOMPARE(progress[1][0].toInt(), 5);
        QCOMPARE(progress[2][0].toInt(), 6);
        QCOMPARE(refresh.size(), 1);
        QCOMPARE(titles(m_manager->m_hashFormula.value(FormulaType_Action)), (QStringList{"up1", "up2"}));
        QCOMPARE(titles(m_manager->m_hashFormula.value(FormulaType_Alarm)), QStringList{"kept"});
        QCOMPARE(m_manager->m_mapData.size(), 3);
        QCOMPARE(column("select Title from FormulaInfo_3 order by Id"), QString("kept,up1,up2"));

        QScopedPointer<formulaManager> loaded(reloaded());
        const QList<FormulaPtr> action = loaded->m_hashFormula.value(FormulaType_Action);
        QCOMPARE(titles(action), (QStringList{"up1", "up2"}));
        // The parts of the third definition: "&!=" gives NAND, the last field 5 the life time, and
        // "+" separates two input rows.
        QCOMPARE(int(action[1]->linkType), int(FormulaLinkType_NAND));
        QCOMPARE(action[1]->nLifeTime, 5);
        QCOMPARE(action[1]->listInItems.size(), 2);

        // Nothing readable: nothing cleared, progress and refresh still come.
        progress.clear();
        // The second event is of type Action, but its content cannot be read, so the Action
        // formulas are not cleared. The one progress value is 2, the number of events.
        QVERIFY(m_manager->saveValue(QList<EventPtr>{EventPtr(new HeartEvent), defineEvent(9, FormulaType_Action, "x")}));
        QCOMPARE(progress.size(), 1);
        QCOMPARE(progress[0][0].toInt(), 2);
        // Only the progress spy was cleared, so this counts the refresh of the first import too.
        QCOMPARE(refresh.size(), 2);
        QCOMPARE(column("select count(*) from FormulaInfo_3"), QString("3"));
    }

    void cancelledImportKeepsStoredFormulas()
    {
        for (const QString& t : {"old1", "old2"})
            QVERIFY(m_manager->insertLinkageFormula(simple(FormulaType_Action, t)) > 0);
        // Both copies hold the shared pointers, so the comparisons after the cancel ask for the
        // same objects in the same order, not just for equal titles.
        const QList<FormulaPtr> before = m_manager->m_hashFormula.value(FormulaType_Action);
        const auto mapBefore = m_manager->m_mapData;

        Canceller canceller(m_manager);
        QSignalSpy progress(m_manager, &dbManager::sigSendSaveProcess);
        QVERIFY(!m_manager->saveValue({defineEvent(1, FormulaType_Action, "1,1,13 = 2,0,22,e;=d=up1=0"),
                                       defineEvent(2, FormulaType_Action, "1,1,13 = 2,0,22,e;=d=up2=0")}));
        QCOMPARE(progress.size(), 2);  // the stored one, then the closing value

        QCOMPARE(m_manager->m_hashFormula.value(FormulaType_Action), before);
        QCOMPARE(m_manager->m_mapData, mapBefore);
        QCOMPARE(column("select Title from FormulaInfo_3 order by Id"), QString("old1,old2"));
        // One input row for each old formula: nothing is left of "up1", which had been stored
        // before the cancel took effect.
        QCOMPARE(column("select count(*) from FormulaInItems_3"), QString("2"));
        QScopedPointer<formulaManager> loaded(reloaded());
        QCOMPARE(titles(loaded->m_hashFormula.value(FormulaType_Action)), (QStringList{"old1", "old2"}));
    }

    void failedImportKeepsStoredFormulas()
    {
        QVERIFY(m_manager->insertLinkageFormula(simple(FormulaType_Action, "old")) > 0);
        // Dropped after "old" is stored, so it is the import that fails. "old" must survive in the
        // list and in the table, although its type is the one being replaced.
        exec("drop table FormulaOutItems_3");
        QVERIFY(!m_manager->saveValue(QList<EventPtr>{defineEvent(1, FormulaType_Action, "1,1,13 = 2,0,22,e;=d=up=0")}));
        QCOMPARE(titles(m_manager->m_hashFormula.value(FormulaType_Action)), QStringList{"old"});
        QCOMPARE(column("select Title from FormulaInfo_3"), QString("old"));
    }

    void readableText()
    {
        config::instance()->initSysSetXml(m_app->path());
        const FormulaPtr reference = formula(FormulaType_Mix,
            {{item(13, 1, "000001", "003"), item(20, 8, "000002", "")},
             {item(FormulaDev_ZcpKey, 36, "1", "5")}},
            {out(22, 8, "000007", ""), out(13, 7, "000008", "001", "10"),
             out(FormulaDev_ZcpLed, 1, "1", "3", "2")});
        // "x" joins the items of one input row and "+" joins the rows. An empty device number
        // reads "*", a delay of "10" reads "10s", and the state of an input becomes a word in
        // front of it while that of an output follows it.
        QCOMPARE(formulaManager::getLinkageFormulaText(reference),
                 QString("Alarm Z:000001 D:003 13 x Start Z:000002 D:* 20 + ZCP #1 No.5 BUTTON = "
                         "Z:000007 D:* 22 enable Z:000008 D:001 13 10s ZCP #1 No.3 LED blink"));

        FEPtr steppedIn = item(13, 3, "000001", "", "000005", "");
        steppedIn->nStep = 2;
        FEPtr steppedOut = out(22, 6, "000001", "000");
        steppedOut->strZone1 = "000009";
        steppedOut->nStep = 1;
        steppedOut->nNeighborCount = 3;
        // Restore and NOT are set together on purpose: the text shows "<=>" and no "=!". An empty
        // zone reads "Z:All" in an output but stays blank in an input.
        FormulaPtr restore = formula(FormulaType_Fault, {{item(13, 3, "000001", "000")}}, {out(22, 8, "", "")});
        restore->bCanRestore = true;
        restore->linkType = FormulaLinkType_NOT;
        FormulaPtr notLink = formula(FormulaType_Action, {{item(5, 6, "", "")}},
                                     {out(FormulaDev_AlarmRouting, 7, "", "", "5"), out(FormulaDev_NAC3, 9, "", "")});
        notLink->linkType = FormulaLinkType_NOT;
        // The end has a device number but no zone, so the text repeats the start zone: "Z:000002
        // D:001~Z:000002 D:004".
        FormulaPtr nand = formula(FormulaType_Alarm, {{item(13, 55, "000002", "001", "", "004")},
                                                      {item(3, 1, "000002", "")}},
                                  {out(FormulaDev_Variable, 0, "6", ""), out(FormulaDev_ZcpLed, 2, "1", "2", "1")});
        nand->linkType = FormulaLinkType_NAND;

        // Each entry gives a name for the failure message, a formula and its exact text, trailing
        // spaces included. State words depend on the formula type: state 3 reads "Trouble" in the
        // mix formula but adds nothing in the Fault one. Device "000" becomes "*" in the stepped
        // output, yet stays "000" in the restore input. Device types are padded to two digits, 5
        // to "05", and a timer of 8, 5 and "0135" reads "08:05:00:0135".
        const struct { const char* name; FormulaPtr f; const char* text; } cases[] = {
            {"steps, ranges, wildcard numbers, neighbours",
             formula(FormulaType_Mix, {{steppedIn}}, {steppedOut}),
             "Trouble Z:000001 D:*~Z:000005 D:* 13 Step:2 = Z:000001 D:*~Z:000009 D:* 22 Step:1 nb3 stop"},
            {"restore shows its sign whatever the link; 000 input and zone-less output",
             restore, "Z:000001 D:000 13 <=> Z:All D:* 22 enable"},
            {"NOT, empty input zone, panel outputs", notLink,
             "Z: D:* 05 =! Alarm Routing 5s NAC3 disable"},
            {"NAND, disable prefix, end number in the start zone, variable and steady LED", nand,
             "Dis Z:000002 D:001~Z:000002 D:004 13 + Z:000002 D:* 03 &=! Variable 6 ZCP #1 No.2 LED steady"},
            {"NOR", [] { FormulaPtr f = formula(FormulaType_Action, {{item(6, 6, "1", "1")}}, {});
                         f->linkType = FormulaLinkType_NOR; return f; }(),
             "Z:1 D:1 06 |=! "},
            {"mix prefixes by state and device event type",
             formula(FormulaType_Mix, {{item(5, 1, "1", ""), item(77, 1, "1", ""), item(91, 1, "1", ""),
                                        item(1, 6, "1", ""), item(1, 18, "1", ""), item(1, 55, "1", ""),
                                        item(1, 82, "1", "")}}, {}),
             "Supervise Z:1 D:* 05 x Alarm Z:1 D:* 77 x Alarm Z:1 D:* 91 x Active Z:1 D:* 01 x "
             "Pre-Alarm Z:1 D:* 01 x DisableAlarm Z:1 D:* 01 x Z:1 D:* 01 = "},
            {"keyword inputs",
             formula(FormulaType_Mix, {{item(FormulaDev_Button, 51, "999999", "2"),
                                        item(FormulaDev_InputPoint, 6, "900001", "00"),
                                        item(FormulaDev_Reset, 11, "0", "0"),
                                        item(FormulaDev_SelfCheck, 12, "0", "0"),
                                        item(FormulaDev_Variable, 0, "4", ""),
                                        item(FormulaDev_Timer, 48, "8", "5", "0135", "0")}}, {}),
             "BUTTON 02 x Input Point x Reset x Selfcheck x Variable 4 x Timer 08:05:00:0135 = "},
            {"no input rows", formula(FormulaType_Mix, {}, {out(22, 8, "1", "2")}), " = Z:1 D:2 22 enable"},
        };
        for (const auto& c : cases) {
            // Compared by hand rather than with QCOMPARE, so that the message can name the case
            // along with the text it got.
            const QString text = formulaManager::getLinkageFormulaText(c.f);
            QVERIFY2(text == c.text, qPrintable(QString("%1: %2").arg(c.name, text)));
        }
    }

    void queryByDevice()
    {
        // Covers the zones 000001 to 000009 with no device number, which matches any device in
        // them.
        FormulaPtr zones = formula(FormulaType_Mix, {{item(13, 1, "000001", "", "000009", "")}}, {}, "zones");
        FormulaPtr devices = formula(FormulaType_Mix, {{item(14, 1, "000001", "")},
                                                       {item(13, 1, "000005", "005", "", "010")}}, {}, "devices");
        FormulaPtr other = formula(FormulaType_Mix, {{item(13, 1, "000005", "003")}}, {}, "other device");
        // Its output is a type 13 device in zone 000005. The searches for type 13 do not find it,
        // so only the inputs count here.
        FormulaPtr otherType = formula(FormulaType_Mix, {{item(14, 1, "000005", "")}},
                                       {out(13, 8, "000005", "")}, "other type");
        FormulaPtr single = formula(FormulaType_Mix, {{item(13, 1, "000005", "")}}, {}, "single zone");
        FormulaPtr twice = formula(FormulaType_Mix, {{item(13, 1, "000005", ""), item(13, 1, "000005", "007")}}, {}, "twice");
        // The lists are filled directly, with nothing in the database, so the search works on
        // memory alone.
        m_manager->m_hashFormula[FormulaType_Mix] = {zones, devices, other, otherType, single, twice};
        m_manager->m_hashFormula[FormulaType_Alarm] = {simple(FormulaType_Alarm, "alarm")};

        // A code is six digits of zone, three of device and two of type: "00000500713" is zone
        // 000005, device 007, type 13. Device 007 lies within 005 to 010 and finds "devices";
        // device 003 does not. "twice" has two matching inputs in the first case but is listed
        // once. Zone 000010 is just past the range of "zones" and finds nothing.
        const struct { const char* code; QStringList found; } cases[] = {
            {"00000500713", {"zones", "devices", "single zone", "twice"}},
            {"00000500313", {"zones", "other device", "single zone", "twice"}},
            {"00000601113", {"zones"}},
            {"00001000713", {}},
            {"00000500714", {"other type"}},
        };
        for (const auto& c : cases)
            QCOMPARE(titles(m_manager->getQueryLinkageFormulaList(FormulaType_Mix, c.code, true)), c.found);
        // The mix formula "zones" covers this device as well, but only the list of the requested
        // type is searched.
        QCOMPARE(titles(m_manager->getQueryLinkageFormulaList(FormulaType_Alarm, "00000100113", true)),
                 QStringList{"alarm"});
    }
};

QTEST_GUILESS_MAIN(tst_formulaManager)
#include "tst_formulaManager.moc"
