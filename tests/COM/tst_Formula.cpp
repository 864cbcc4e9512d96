/*
 * Covers two forms of a formula: Formula, built from rows of element pointers, and FormulaEx,
 * parsed from text such as "G00100101=G0020020105". For the first it pins how an element is
 * classified, when the rows fire under each link type, when a restore is accepted and that a clone
 * is independent. For the second it pins how the text splits into conditions, action mark and
 * effects. Each test builds its own objects, so they can run in any order.
 */
#include "COM/global.h"

#include <QtTest>

namespace {
// With the defaults, an item passes or fails on its alarm flag alone; the restore test sets type
// and state instead.
FEPtr element(bool alarm, int step = 0, int devType = 0, int state = 0)
{
    FEPtr e(new FormulaElement);
    e->bAlarm = alarm;
    e->nStep = step;
    e->nDevType = devType;
    e->nState = state;
    return e;
}

// Rows given as strings: 'a' an alarm item, 's' an alarm item with a step,
// '-' an item without alarm; "" an empty row.
Formula formula(FormulaLinkType link, const QStringList& rows)
{
    Formula f;
    f.linkType = link;
    for (const QString& row : rows) {
        QList<FEPtr> items;
        for (const QChar c : row)
            items.append(element(c != '-', c == 's' ? 1 : 0));
        // Appended even when the string was empty, because a formula with one empty row fires
        // while one without rows does not.
        f.listInItems.append(items);
    }
    return f;
}
}

class tst_Formula : public QObject
{
    Q_OBJECT
private slots:
    void elementKind_data()
    {
        QTest::addColumn<int>("devType");
        QTest::addColumn<QString>("z0");
        QTest::addColumn<QString>("d0");
        QTest::addColumn<QString>("z1");
        QTest::addColumn<QString>("d1");
        QTest::addColumn<int>("step");
        // Enum values travel through the table as int, which spares registering the enums with
        // Qt's meta-type system.
        QTest::addColumn<int>("kind");
        // The type code settles the kind before the zone and device fields count: no device is
        // given, yet the result is ONEDEV.
        QTest::newRow("special code") << 950 << "" << "" << "000003" << "" << 0 << int(ONEDEV);
        QTest::newRow("one zone") << 1 << "000012" << "" << "" << "" << 0 << int(ZONEANYONE);
        QTest::newRow("one device") << 1 << "000012" << "003" << "" << "" << 0 << int(ONEDEV);
        QTest::newRow("device range") << 1 << "000012" << "003" << "" << "009" << 0 << int(RANGEDEV);
        QTest::newRow("zone range") << 1 << "1" << "" << "5" << "" << 0 << int(RANGEZONE);
        // Same zones as the row above; the non-zero step alone turns RANGEZONE into STEPZONE.
        QTest::newRow("zone steps") << 1 << "1" << "" << "5" << "" << 2 << int(STEPZONE);
        QTest::newRow("all zones") << 1 << "" << "0" << "" << "" << 0 << int(AllZONE);
        // Only zero or missing zones mean all zones, so a negative number still counts as a zone.
        QTest::newRow("negative") << 1 << "-1" << "" << "" << "" << 0 << int(ZONEANYONE);
        // A device number without a zone does not give ONEDEV, but it does keep the element from
        // meaning all zones.
        QTest::newRow("no zone, device") << 1 << "" << "5" << "" << "" << 0 << int(ZONEANYONE);
        // Text that cannot be read as a number ends up like a missing zone.
        QTest::newRow("not a number") << 1 << "abc" << "" << "" << "" << 0 << int(AllZONE);
    }

    void elementKind()
    {
        QFETCH(int, devType);
        QFETCH(QString, z0);
        QFETCH(QString, d0);
        QFETCH(QString, z1);
        QFETCH(QString, d1);
        QFETCH(int, step);
        QFETCH(int, kind);
        FormulaElement e;
        e.nDevType = devType;
        e.strZone0 = z0;
        e.strDevNum0 = d0;
        e.strZone1 = z1;
        e.strDevNum1 = d1;
        e.nStep = step;
        QCOMPARE(int(e.getType()), kind);
    }

    void firing_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("fires");
        QTest::newRow("normal no rows") << int(FormulaLinkType_Normal) << QStringList() << false;
        // No item in the row can fail, so the row passes.
        QTest::newRow("normal empty row") << int(FormulaLinkType_Normal) << QStringList{""} << true;
        // Items within a row must all pass, while one passing row is enough: "a-" fails, "aa"
        // passes, so the formula fires.
        QTest::newRow("normal one passes") << int(FormulaLinkType_Normal) << QStringList{"a-", "aa"} << true;
        // An item with a step does not pass even though its alarm flag is set.
        QTest::newRow("normal step fails") << int(FormulaLinkType_Normal) << QStringList{"as"} << false;
        QTest::newRow("unknown link acts normal") << 7 << QStringList{"a"} << true;
        // The only row fails, yet nothing fires: NAND and NOR need more than this single row,
        // whereas NOT fires on the same input below.
        QTest::newRow("nand one row") << int(FormulaLinkType_NAND) << QStringList{"-"} << false;
        QTest::newRow("nand one fails") << int(FormulaLinkType_NAND) << QStringList{"a", "-"} << true;
        QTest::newRow("nand all pass") << int(FormulaLinkType_NAND) << QStringList{"a", "aa"} << false;
        QTest::newRow("nor one row") << int(FormulaLinkType_NOR) << QStringList{"-"} << false;
        // "-" lacks the alarm and "s" has a step, so both rows fail and NOR fires.
        QTest::newRow("nor all fail") << int(FormulaLinkType_NOR) << QStringList{"-", "s"} << true;
        QTest::newRow("nor one passes") << int(FormulaLinkType_NOR) << QStringList{"-", "a"} << false;
        QTest::newRow("not one row fails") << int(FormulaLinkType_NOT) << QStringList{"-"} << true;
        QTest::newRow("not row passes") << int(FormulaLinkType_NOT) << QStringList{"a"} << false;
    }

    void firing()
    {
        QFETCH(int, link);
        QFETCH(QStringList, rows);
        QFETCH(bool, fires);
        QCOMPARE(formula(FormulaLinkType(link), rows).isInvoke(), fires);
    }

    void restore_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("devTypes");
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<bool>("restores");
        // These two types accept a restore without looking at items, so empty lists are enough.
        QTest::newRow("fault") << int(FormulaType_Fault) << QList<int>() << QList<int>() << true;
        QTest::newRow("action") << int(FormulaType_Action) << QList<int>() << QList<int>() << true;
        QTest::newRow("alarm") << int(FormulaType_Alarm) << QList<int>{1} << QList<int>{int(FAULT)} << false;
        // With 901 in front the answer is already false, whatever state the next item holds.
        QTest::newRow("mix special first") << int(FormulaType_Mix) << QList<int>{901, 1} << QList<int>{0, int(FAULT)} << false;
        // Unlike 901, code 903 does not end the walk, so the SWITCH item in the next row is still
        // reached.
        QTest::newRow("mix 903 passed over") << int(FormulaType_Mix) << QList<int>{903, 1} << QList<int>{0, int(SWITCH)} << true;
        // START comes before 901 here, so 901 does not veto a match found earlier. The order of
        // the rows therefore matters.
        QTest::newRow("mix start") << int(FormulaType_Mix) << QList<int>{1, 901} << QList<int>{int(START), 0} << true;
        // Neither ALARM nor state 0 counts as a restore, and a walk that finds nothing ends in
        // false.
        QTest::newRow("mix none") << int(FormulaType_Mix) << QList<int>{1, 2} << QList<int>{int(ALARM), 0} << false;
    }

    void restore()
    {
        QFETCH(int, type);
        QFETCH(QList<int>, devTypes);
        QFETCH(QList<int>, states);
        QFETCH(bool, restores);
        Formula f;
        f.type = FormulaType(type);
        // One item per row, so the walk crosses rows too.
        for (int i = 0; i < devTypes.size(); ++i)
            f.listInItems.append(QList<FEPtr>{element(false, 0, devTypes[i], states[i])});
        QCOMPARE(f.isReceiveRestore(), restores);
    }

    void cloneSharesNothing()
    {
        Formula f = formula(FormulaLinkType_NOR, {"aa", "a"});
        f.nPanelId = 4;
        f.nId = 12;
        f.type = FormulaType_Mix;
        f.title = "T";
        f.nLifeTime = 30;
        f.listOutItems.append(element(false, 3));
        f.listInItems[0][1]->strZone0 = "000001";

        const FormulaPtr copy = f.clone();
        QCOMPARE(copy->nPanelId, 4);
        QCOMPARE(copy->nId, 12);
        QCOMPARE(copy->type, FormulaType_Mix);
        QCOMPARE(copy->linkType, FormulaLinkType_NOR);
        QCOMPARE(copy->nLifeTime, 30);
        QCOMPARE(copy->listInItems.size(), 2);
        QCOMPARE(copy->listInItems[0].size(), 2);
        QCOMPARE(copy->listInItems[0][1]->strZone0, QString("000001"));
        // The input items were built with step 0, so the answer comes from the output item with
        // step 3.
        QVERIFY(copy->isStep());
        // Compares the pointers, not the contents: copying only the lists would leave both
        // formulas pointing at the same elements.
        QVERIFY(copy->listInItems[0][1] != f.listInItems[0][1]);
        QVERIFY(copy->listOutItems[0] != f.listOutItems[0]);

        // Changes the source after cloning, once in an element, once in a row's list and once in
        // an output item; none may show up in the copy.
        f.listInItems[0][1]->strZone0 = "000002";
        f.listInItems[1].clear();
        f.listOutItems[0]->nStep = 0;
        QCOMPARE(copy->listInItems[0][1]->strZone0, QString("000001"));
        QCOMPARE(copy->listInItems[1].size(), 1);
        QCOMPARE(copy->listOutItems[0]->nStep, 3);
    }

    void actionMode()
    {
        FormulaEx fx;
        fx.content = "G00100101=G0020020105";
        QCOMPARE(fx.getActionMode(), QString("="));
        // An "x" directly after "=" belongs to the action mark, although between two conditions
        // the same letter is a relation.
        fx.content = "G00100101=xG0020020105";
        QCOMPARE(fx.getActionMode(), QString("=x"));
    }

    void noActionMarkYieldsNothing()
    {
        FormulaEx fx;
        // Without "=" the text cannot be divided into two sides, so both lists stay empty instead
        // of treating everything as conditions.
        fx.content = "G00100101xG00200201";
        QVERIFY(fx.getCondtionElements().isEmpty());
        QVERIFY(fx.getEffectElements().isEmpty());
    }

    void conditions()
    {
        FormulaEx fx;
        fx.content = "S00102503xG00200201+G00300401=G0050060105";
        const QList<FormulaExElement> items = fx.getCondtionElements();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0].devCode, QString("S00102503"));
        // The quantity is read from the digits ahead of the last two, here 25 in S00102503.
        // G00200201 has 02 in that place but reports 0, as its code starts with G.
        QCOMPARE(items[0].devQty, 25);
        QCOMPARE(items[0].relation, QString("x"));
        QCOMPARE(items[1].devCode, QString("G00200201"));
        QCOMPARE(items[1].devQty, 0);
        QCOMPARE(items[1].relation, QString("+"));
        // A relation is the mark that follows an item, so the last condition has none.
        QCOMPARE(items[2].relation, QString());

        // The "x" now follows "=", so it must not become the relation of the second condition.
        fx.content = "S00102503xG00200201=xG0050060105";
        const QList<FormulaExElement> two = fx.getCondtionElements();
        QCOMPARE(two.size(), 2);
        QCOMPARE(two[0].relation, QString("x"));
        QCOMPARE(two[0].devQty, 25);
        QCOMPARE(two[1].devCode, QString("G00200201"));
        QCOMPARE(two[1].relation, QString());
    }

    void effects_data()
    {
        QTest::addColumn<QString>("effects");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QList<int>>("qty");
        QTest::addColumn<QList<int>>("delay");
        // A blank separates effects. Eleven characters split into a code of 9 and a delay of 2:
        // "G00500601" and "05", then "S***00302" and "60".
        QTest::newRow("two items") << "G0050060105 S***0030260" << QStringList{"G00500601", "S***00302"}
                                   << QList<int>{0, 3} << QList<int>{5, 60};
        QTest::newRow("eleven chars") << "S0010250312" << QStringList{"S00102503"} << QList<int>{25} << QList<int>{12};
        // With ten characters the code is only the first 8, and the rest, "17", is the delay.
        QTest::newRow("ten chars") << "G001002017" << QStringList{"G0010020"} << QList<int>{0} << QList<int>{17};
        // Nine characters also split after 8, so the final "1" is taken as the delay, although the
        // same text as a condition is one whole code.
        QTest::newRow("no delay") << "G00100201" << QStringList{"G0010020"} << QList<int>{0} << QList<int>{1};
        // The trailing blank yields a second item with an empty code and zero values, so callers
        // must expect empty codes.
        QTest::newRow("trailing blank") << "G0050060105 " << QStringList{"G00500601", ""} << QList<int>{0, 0}
                                        << QList<int>{5, 0};
        // The code is kept and only the delay falls back to 0.
        QTest::newRow("delay not a number") << "G00500601ab" << QStringList{"G00500601"}
                                            << QList<int>{0} << QList<int>{0};
    }

    void effects()
    {
        QFETCH(QString, effects);
        QFETCH(QStringList, codes);
        QFETCH(QList<int>, qty);
        QFETCH(QList<int>, delay);
        FormulaEx fx;
        // The prefix supplies a condition and the action mark, without which no effects would be
        // returned.
        fx.content = "G00100101=" + effects;
        const QList<FormulaExElement> items = fx.getEffectElements();
        // QCOMPARE leaves the function on a mismatch, so the loop below never indexes past the
        // expected lists.
        QCOMPARE(items.size(), codes.size());
        for (int i = 0; i < items.size(); ++i) {
            QCOMPARE(items[i].devCode, codes[i]);
            QCOMPARE(items[i].devQty, qty[i]);
            QCOMPARE(items[i].delayTime, delay[i]);
        }
    }
};

QTEST_GUILESS_MAIN(tst_Formula)
#include "tst_Formula.moc"
