/*
 * Checks how a formulaExManager stores, loads, replaces and imports the formulas of one
 * controller, each test with a fresh temporary database and a manager loaded for controller 5.
 * Formulas go in one at a time as a QVariant or as a list of panel events. The tests then compare
 * two views of the result: rows() reads the FormulaEx table and contents() reads the manager's
 * map. Comparing both shows whether memory and database still agree after a replace, an import or
 * a cancel.
 */
#include "Manager/formulaExManager.h"
#include "Manager/FormulaExZones.h"
#include "COM/config.h"
#include "Comm/CIOCOM_VelaN.h"
#include "Comm/FormulaDefineEvent.h"
#include "Comm/HeartEvent.h"
#include "TempAppDb.h"
#include "TempProject.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

namespace {

FormulaExPtr ex(int panelId, int id, const QString& content)
{
    FormulaExPtr f(new FormulaEx);
    f->nPanelId = panelId;
    f->nId = id;
    f->content = content;
    return f;
}

EventPtr defineEvent(int panelId, int id, const QString& content)
{
    QSharedPointer<FormulaDefineEvent> ev(new FormulaDefineEvent);
    ev->m_nPanelId = panelId;
    ev->m_nId = id;
    ev->m_strContend = content;
    return ev;
}

// The argument goes into the statement as it is, so it must bring its own "where". A failed query
// gives "<failed>", which cannot be mistaken for the empty string of an empty table.
QString rows(const QString& where = QString())
{
    QSqlQuery query(QSqlDatabase::database(dbManager::projectConnection()));
    QStringList values;
    if (!query.exec("select ControllerId||':'||FormulaId||':'||Content from FormulaEx " + where + " order by Id"))
        return "<failed>";
    while (query.next())
        values << query.value(0).toString();
    return values.join('|');
}

QString contents(const dbManager& manager)
{
    QStringList values;
    for (auto it = manager.m_mapData.begin(); it != manager.m_mapData.end(); ++it) {
        const FormulaExPtr f = it.value().value<FormulaExPtr>();
        // The content is filled in last, because a percent sign with a digit inside it would
        // otherwise be taken as a placeholder by a later arg().
        values << QString("%1=%2:%3:%4").arg(it.key()).arg(f->nPanelId).arg(f->nId).arg(f->content);
    }
    return values.join('|');
}

// Holds a single quote, a double quote and a semicolon, so a statement that pasted the content in
// unescaped would break or store something else.
const QString kQuoted = "S***00101'x\";G001002003=x G001005010 05";

} // namespace

class tst_formulaExManager : public QObject
{
    Q_OBJECT
private:
    TempAppDb* m_app = nullptr;
    formulaExManager* m_manager = nullptr;

private slots:
    // The database must exist before initData() loads controller 5 from it; cleanup() takes the
    // two down in the reverse order.
    void init()
    {
        m_app = new TempAppDb;
        QVERIFY(m_app->isValid());
        m_manager = new formulaExManager;
        m_manager->initData(5, 0);
    }

    void cleanup()
    {
        delete m_manager;
        // Reset to null because init() can stop at its QVERIFY before it assigns a new manager,
        // and a stale pointer would then be deleted twice.
        m_manager = nullptr;
        delete m_app;
        m_app = nullptr;
    }

    void storeReplaceAndReload()
    {
        QVERIFY(m_manager->m_mapData.isEmpty());
        QVERIFY(m_manager->saveValue(QVariant::fromValue(ex(5, 2, kQuoted))));
        QVERIFY(m_manager->saveValue(QVariant::fromValue(ex(5, 10, "G001001001=G001002002 00"))));
        QVERIFY(m_manager->saveValue(QVariant::fromValue(ex(6, 1, "other controller"))));
        // A QVariant that holds no FormulaExPtr is refused.
        QVERIFY(!m_manager->saveValue(QVariant(42)));

        // A second manager has only the database to read from, so this compares what was stored,
        // not what the first one remembers. The formula of controller 6 is left out.
        formulaExManager loaded;
        loaded.initData(5, 0);
        // Text keys: formula 10 comes before formula 2.
        QCOMPARE(contents(loaded), "10=5:10:G001001001=G001002002 00|2=5:2:" + kQuoted);

        // The editor's replace: delete all of the controller, store the list again.
        QVERIFY(loaded.deleteAllFormula());
        QVERIFY(loaded.m_mapData.isEmpty());
        QVERIFY(loaded.saveValue(QVariant::fromValue(ex(5, 1, "a"))));
        QCOMPARE(rows(), QString("6:1:other controller|5:1:a"));

        // The same number twice: one map entry, two rows.
        QVERIFY(loaded.saveValue(QVariant::fromValue(ex(5, 1, "b"))));
        QCOMPARE(contents(loaded), QString("1=5:1:b"));
        QCOMPARE(rows("where ControllerId = 5"), QString("5:1:a|5:1:b"));
    }

    void importReplacesControllerFormulas()
    {
        QVERIFY(m_manager->saveValue(QVariant::fromValue(ex(5, 1, "old"))));
        QVERIFY(m_manager->saveValue(QVariant::fromValue(ex(6, 1, "other controller"))));

        QSignalSpy progress(m_manager, &dbManager::sigSendSaveProcess);
        QSignalSpy refresh(m_manager, &dbManager::sigRefreshUI);
        // The second answer names another panel: it is still stored under this controller.
        QVERIFY(m_manager->saveValue({defineEvent(5, 1, "u1"), EventPtr(new HeartEvent),
                                      defineEvent(7, 2, kQuoted), defineEvent(5, 3, "u3")}));
        // Progress starts at the number of events, 4, with the heartbeat counted, and rises by one
        // for each of the three definitions: 4, 5, 6, then 7 to close. The extra parentheses keep
        // the commas in the braces from splitting the macro's arguments.
        QCOMPARE(intArgs(progress), (QList<int>{4, 5, 6, 7}));
        QCOMPARE(refresh.size(), 1);
        QCOMPARE(rows("where ControllerId = 5"), "5:1:u1|5:2:" + kQuoted + "|5:3:u3");
        QCOMPARE(rows("where ControllerId = 6"), QString("6:1:other controller"));
        QCOMPARE(contents(*m_manager), "1=5:1:u1|2=5:2:" + kQuoted + "|3=5:3:u3");

        // No formula definition: nothing changes, the closing signals still come.
        progress.clear();
        // Naming the list type picks the overload for events, not the one for a QVariant.
        QVERIFY(m_manager->saveValue(QList<EventPtr>{EventPtr(new HeartEvent)}));
        QCOMPARE(progress.size(), 1);
        QCOMPARE(progress[0][0].toInt(), 1);
        QCOMPARE(refresh.size(), 2);
        // Two separators mean that the three imported rows are still there.
        QCOMPARE(rows("where ControllerId = 5").count('|'), 2);
    }

    void cancelledImportKeepsStoredFormulas()
    {
        QVERIFY(m_manager->saveValue(QVariant::fromValue(ex(5, 1, "old1"))));
        QVERIFY(m_manager->saveValue(QVariant::fromValue(ex(5, 2, "old2"))));
        const QString mapBefore = contents(*m_manager);
        // Sender and receiver live in the same thread, so the lambda runs inside the signal and
        // the flag is set before the import continues. The connection ends when cleanup() deletes
        // the manager.
        connect(m_manager, &dbManager::sigSendSaveProcess, this, [this] { m_manager->setCancelState(true); });

        QVERIFY(!m_manager->saveValue({defineEvent(5, 1, "new1"), defineEvent(5, 2, "new2")}));
        QCOMPARE(rows(), QString("5:1:old1|5:2:old2"));
        QCOMPARE(contents(*m_manager), mapBefore);
    }

    // A VelaN formula kept as the panel's bytes names its zones in the zone
    // bytes of its one-zone items: a renumber moves them, a wildcard (0xAA
    // of 0xF1) names none, and a zone past a byte is refused.
    void keptBytesNameTheirZones()
    {
        const QString kept = "Panel bytes: 01 05 02 03 F6 F3 01 01 00 F7 F1 02 AA 03 F4";
        QCOMPARE(FormulaExZones::named(kept, CONTROLLER_VelaN), (QList<int>{2, 1}));
        int count = 0;
        bool fits = false;
        // 60 is 3C in hex and replaces the third byte only; the 02 after F1 is no zone and stays.
        QCOMPARE(FormulaExZones::renumbered(kept, CONTROLLER_VelaN, 2, 60, &count, &fits),
                 QString("Panel bytes: 01 05 3C 03 F6 F3 01 01 00 F7 F1 02 AA 03 F4"));
        QCOMPARE(count, 1);
        QVERIFY(fits);
        // 300 does not fit in a byte, so the text comes back unchanged. The count still reports
        // the one place found, and only the flag tells that nothing was written.
        QCOMPARE(FormulaExZones::renumbered(kept, CONTROLLER_VelaN, 1, 300, &count, &fits), kept);
        QCOMPARE(count, 1);
        QVERIFY(!fits);
        QCOMPARE(FormulaExZones::renumbered(kept, CONTROLLER_VelaN, 7, 8, &count, &fits), kept);
        QCOMPARE(count, 0);
        // Another family reads no bytes into such a text.
        QCOMPARE(FormulaExZones::named(kept, CONTROLLER_Lumo8), QList<int>());
    }

    // A VelaN answer is kept as its text where one gives its bytes, else as
    // the bytes; the note says whether To Panel can send them back: an
    // answer may hold 250 bytes, a define carries 249.
    void velaNAnswersKept()
    {
        m_manager->m_nPanelType = CONTROLLER_VelaN;
        const auto answer = [](int id, const QByteArray& bytes) {
            QSharedPointer<FormulaDefineEvent> ev(new FormulaDefineEvent);
            ev->m_nPanelId = 5;
            ev->m_nId = id;
            ev->m_baFormula = bytes;
            return EventPtr(ev);
        };
        // 5 bytes plus 49 times 5 make 250, one more than a define can carry.
        const QByteArray past = QByteArray::fromHex("010c0103f4") + QByteArray::fromHex("0104020105").repeated(49);
        QVERIFY(m_manager->saveValue({answer(1, QByteArray::fromHex("f102aa03f4")),
                                      answer(2, QByteArray::fromHex("f301010000f4")), answer(3, past)}));
        const QString pastText = CIOCOM_VelaN::heldBytesText(past);
        // Formula 1 has a text form and therefore gets no note below; formulas 2 and 3 are kept as
        // bytes and get one each.
        QCOMPARE(rows(), "5:1:S***00203=|5:2:Panel bytes: F3 01 01 00 00 F4|5:3:" + pastText);
        QCOMPARE(m_manager->importResult().notes,
                 (QStringList{"Formula 2: the panel holds bytes that no formula text gives; they are kept as the "
                              "panel sent them (Panel bytes: F3 01 01 00 00 F4) and go back to it as they are",
                              "Formula 3: the panel holds bytes that To Panel cannot send back, as it needs 250 "
                              "bytes, a formula frame holds 249; they are kept as the panel sent them (" + pastText
                                  + ")"}));
    }
};

QTEST_GUILESS_MAIN(tst_formulaExManager)
#include "tst_formulaExManager.moc"
