/*
 * Checks the conversion between formula objects and their panel text in both directions. Small
 * builders assemble formulas whose written text is compared with literals; in the other direction,
 * parsed formulas are flattened into one line by describe and compared the same way. The text
 * holds the input rows, a relation sign ending in "=", the outputs each closed by ";", and an
 * optional trailer of description, title and life time. Rows are joined by "+" and the items
 * inside a row by "x". Most variants sit in tables of named cases, so a new one usually needs just
 * one more entry.
 */
#include "Comm/HeartEvent.h"
#include "Manager/FormulaText.h"
#include "FormulaFixtures.h"

#include <QtTest>

namespace {

using FormulaFixtures::item;

// The delay comes before the end zone and end device here, so an output with a range but no delay
// has to pass an empty string in between.
FEPtr out(int devType, int state, const QString& z0, const QString& d0,
          const QString& delay = QString(), const QString& z1 = QString(), const QString& d1 = QString())
{
    FEPtr e = item(devType, state, z0, d0, z1, d1);
    e->bOut = true;
    e->strDelayTime = delay;
    return e;
}

// The outer list of rows holds the "+" terms and each inner list the "x" factors of one term.
FormulaPtr formula(FormulaType type, QList<QList<FEPtr>> rows, QList<FEPtr> outs,
                   FormulaLinkType link = FormulaLinkType_Normal, bool restore = false)
{
    FormulaPtr f(new Formula);
    f->type = type;
    f->linkType = link;
    f->bCanRestore = restore;
    f->listInItems = rows;
    f->listOutItems = outs;
    return f;
}

// The mixed formula of the panel text's reference example.
FormulaPtr referenceFormula()
{
    // Leading zeros vanish in the text and an empty device number becomes 0: the first item is
    // written "f1,3,13" (state 1 gives f, then zone, device, type) and the second "k2,0,20".
    FormulaPtr f = formula(FormulaType_Mix,
        {{item(13, 1, "000001", "003"), item(20, 8, "000002", "")},
         {item(FormulaDev_ZcpKey, 36, "1", "5")}},
        {out(22, 8, "000007", ""), out(13, 7, "000008", "001", "10"),
         out(FormulaDev_ZcpLed, 1, "1", "3", "2")});
    f->title = "T1";
    f->description = "D1";
    f->nLifeTime = 0;
    return f;
}

// The six base fields are printed even when empty, so a missing value shows up as adjacent
// slashes. Steps and neighbour count appear only when set, while an output shows its delay even if
// empty, which tells d'' from d'0'.
QString element(const FEPtr& e)
{
    QString text = QString("%1/%2/%3/%4/%5/%6").arg(e->nDevType).arg(e->nState)
        .arg(e->strZone0, e->strDevNum0, e->strZone1, e->strDevNum1);
    if (e->nStep || e->nAddition)
        text += QString(" step%1+%2").arg(e->nStep).arg(e->nAddition);
    if (e->bOut)
        text += QString(" d'%1'").arg(e->strDelayTime);
    if (e->nNeighborCount)
        text += QString(" nb%1").arg(e->nNeighborCount);
    return text;
}

// Every field the reader fills, in one line.
QString describe(const FormulaPtr& f)
{
    // Panel id, formula id and type are not part of the line, so a test that cares about them has
    // to compare them separately. The link type is printed as a number; the reader cases show 0
    // for normal, 1 for NAND, 2 for NOR and 3 for NOT.
    QStringList rows;
    for (const QList<FEPtr>& row : f->listInItems) {
        QStringList items;
        for (const FEPtr& e : row)
            items << element(e);
        rows << items.join(" x ");
    }
    QStringList outs;
    for (const FEPtr& e : f->listOutItems)
        outs << element(e);
    return QString("%1%2 %3 => %4 ['%5' '%6' %7]")
        .arg(f->bCanRestore ? "restore " : "").arg(int(f->linkType))
        .arg(rows.join(" + "), outs.join("; "), f->description, f->title)
        .arg(f->nLifeTime);
}

} // namespace

class tst_FormulaText : public QObject
{
    Q_OBJECT
private slots:
    void referenceExampleWrittenExactly()
    {
        const FormulaPtr f = referenceFormula();
        // The output ending depends on the state: 8 gives "e", 7 gives the delay in seconds as
        // "10s". The LED output has its own form, where state 1 becomes "b" and the delay 2
        // follows as a bare number.
        QCOMPARE(FormulaText::formulaPart(f),
                 QString("f1,3,13xk2,0,20+h1,5 = 7,0,22,e;8,1,13,10s;h1,3,b,2;"));
        // The full content is the formula part plus the trailer, with the description ahead of the
        // title.
        QCOMPARE(FormulaText::content(f),
                 QString("f1,3,13xk2,0,20+h1,5 = 7,0,22,e;8,1,13,10s;h1,3,b,2;=D1=T1=0"));
    }

    void referenceExampleReadFromEvent()
    {
        QSharedPointer<FormulaDefineEvent> ev(new FormulaDefineEvent);
        ev->m_nPanelId = 5;
        ev->m_nId = 12;
        ev->m_nType = FormulaType_Mix;
        ev->m_nLevel = 0;
        ev->m_strContend = "f1,3,13xk2,0,20+h1,5 = 7,0,22,e;8,1,13,10s;h1,3,b,2;=D1=T1=0";
        bool ok = false;
        const FormulaPtr f = FormulaText::fromEvent(ev, &ok);
        QVERIFY(ok);
        QVERIFY(f);
        QCOMPARE(f->nPanelId, 5);
        QCOMPARE(f->nId, 12);
        QCOMPARE(int(f->type), int(FormulaType_Mix));
        // Reading pads device zones to six digits and device numbers to three, and turns device
        // number 0 into an empty string. The panel key and LED items keep their short numbers. An
        // output without a delay in the text gets "0".
        QCOMPARE(describe(f),
                 QString("0 13/1/000001/003// x 20/8/000002/// + 900/36/1/5 // => "
                         "22/8/000007/// d'0'; 13/7/000008/001// d'10'; 901/1/1/3// d'2' "
                         "['D1' 'T1' 0]"));
    }

    void writerCases()
    {
        FEPtr neighbours = out(22, 8, "000003", "");
        neighbours->nNeighborCount = 2;
        // With an end zone the item grows to zone, device, end zone, end device and type, followed
        // by step and addition: "f1,0,5,0,13,2,1".
        FEPtr steppedIn = item(13, 1, "000001", "", "000005", "");
        steppedIn->nStep = 2;
        steppedIn->nAddition = 1;
        FEPtr steppedOut = out(22, 6, "000001", "", QString(), "000009", "");
        steppedOut->nStep = 3;
        // The last two fields swap places in the text: "5" is written before "0135", which also
        // loses its leading zero, giving "z8:30:5:135".
        FEPtr timer = item(FormulaDev_Timer, 48, "8", "30", "0135", "5");
        const FEPtr any = out(22, 8, "1", "");

        // The state letter depends on the formula type: state 6 has no letter in an action formula
        // but gives "a" in a mixed one, and an alarm formula marks state 55 but not state 1. An
        // item the writer cannot express becomes empty while its separator stays, hence "f1,1,13x
        // = ;1,0,22,e;".
        const struct { const char* name; FormulaPtr f; const char* text; } cases[] = {
            {"neighbours", formula(FormulaType_Mix, {{item(13, 1, "1", "3")}}, {neighbours}),
             "f1,3,13 = 3,0,22,n2 e;"},
            {"stepped input and output", formula(FormulaType_Mix, {{steppedIn}}, {steppedOut}),
             "f1,0,5,0,13,2,1 = 1,0,9,0,22,g,3,0;"},
            {"range with end zone 0 repeats the zone",
             formula(FormulaType_Fault, {{item(13, 3, "000004", "002", "", "009")}}, {any}),
             "4,2,4,9,13 = 1,0,22,e;"},
            {"restore wins over link type",
             formula(FormulaType_Fault, {{item(13, 3, "1", "1")}}, {any}, FormulaLinkType_NAND, true),
             "1,1,13 ><= 1,0,22,e;"},
            {"NAND", formula(FormulaType_Action, {{item(13, 6, "1", "1")}, {item(14, 6, "2", "")}},
                             {any}, FormulaLinkType_NAND),
             "1,1,13+2,0,14 &!= 1,0,22,e;"},
            {"NOR", formula(FormulaType_Action, {{item(13, 6, "1", "1")}}, {any}, FormulaLinkType_NOR),
             "1,1,13 |!= 1,0,22,e;"},
            {"NOT", formula(FormulaType_Action, {{item(13, 6, "1", "1")}}, {any}, FormulaLinkType_NOT),
             "1,1,13 !!= 1,0,22,e;"},
            {"alarm formulas mark only disable alarm",
             formula(FormulaType_Alarm, {{item(13, 55, "1", "1"), item(13, 1, "2", "1")}}, {any}),
             "l1,1,13x2,1,13 = 1,0,22,e;"},
            {"mix state letters",
             formula(FormulaType_Mix, {{item(1, 3, "1", ""), item(2, 6, "1", ""), item(3, 18, "1", ""),
                                        item(4, 55, "1", ""), item(5, 82, "1", ""), item(6, 2, "1", "")}},
                     {any}),
             "t1,0,1xa1,0,2xR1,0,3xl1,0,4xF1,0,5x1,0,6 = 1,0,22,e;"},
            {"keyword inputs",
             formula(FormulaType_Mix, {{item(FormulaDev_Button, 51, "999999", "02"),
                                        item(FormulaDev_InputPoint, 6, "900001", "00"),
                                        item(FormulaDev_Reset, 11, "0", "0"),
                                        item(FormulaDev_SelfCheck, 12, "0", "0"),
                                        item(FormulaDev_Variable, 0, "7", "")}, {timer}},
                     {out(FormulaDev_Variable, 0, "4", "")}),
             "u2xpxrxjxv7+z8:30:5:135 = v4;"},
            {"panel outputs and actions",
             formula(FormulaType_Mix, {{item(13, 1, "1", "1")}},
                     {out(FormulaDev_SounderOutput, 7, "", "", "30"), out(FormulaDev_NAC4, 9, "", ""),
                      out(FormulaDev_ZcpLed, 2, "2", "4", "3")}),
             "f1,1,13 = 0,0,905,30s;0,0,909,d;h2,4,c,3;"},
            {"unknown codes leave empty items",
             formula(FormulaType_Mix, {{item(13, 1, "1", "1"), item(FormulaDev_AlarmOutput, 0, "", "")}},
                     {out(FormulaDev_ZcpKey, 0, "1", "1"), any}),
             "f1,1,13x = ;1,0,22,e;"},
            {"no input rows", formula(FormulaType_Mix, {}, {any}), " = 1,0,22,e;"},
        };
        // The message carries the case name and the text actually written, since a bare comparison
        // would not tell which entry failed. The first failure ends the loop.
        for (const auto& c : cases)
            QVERIFY2(FormulaText::formulaPart(c.f) == c.text,
                     qPrintable(QString("%1: %2").arg(c.name, FormulaText::formulaPart(c.f))));
    }

    void trailerNeverCarriesSeparator()
    {
        FormulaPtr f = referenceFormula();
        // An "=" inside a text would shift the fields after it when read, so the writer removes
        // it: "a=b" becomes "ab" and "=T" becomes "T", and the life time 30 stays in its place.
        f->description = "a=b";
        f->title = "=T";
        f->nLifeTime = 30;
        const QString text = FormulaText::content(f);
        QVERIFY(text.endsWith("=ab=T=30"));
        bool ok = false;
        const FormulaPtr back = FormulaText::read(1, 1, FormulaType_Mix, text, &ok);
        QVERIFY(ok);
        QCOMPARE(back->description, QString("ab"));
        QCOMPARE(back->title, QString("T"));
        QCOMPARE(back->nLifeTime, 30);
    }

    void readerCases()
    {
        // An item without a letter reads as state 0, whatever state it was written from. An end
        // zone equal to the zone reads as empty, the reverse of what the writer does. Faulty plain
        // outputs are skipped without failing the read: of "1,2,3,4,e", "1,0,22,q" and "2,0,22,e"
        // only the last survives. With the trailer "=a=b=c=4" the life time field holds "c", which
        // reads as 0.
        const struct { const char* name; int type; const char* text; const char* fields; } cases[] = {
            {"neighbours", FormulaType_Mix, "f1,3,13 = 3,0,22,n2 e;",
             "0 13/1/000001/003// => 22/8/000003/// d'0' nb2 ['' '' 0]"},
            {"steps", FormulaType_Mix, "f1,0,5,0,13,2,1 = 1,0,9,0,22,g,3,0;",
             "0 13/1/000001//000005/ step2+1 => 22/6/000001//000009/ step3+0 d'0' ['' '' 0]"},
            {"end zone equal to zone reads empty", FormulaType_Fault, "4,2,4,9,13 = 1,0,22,e;",
             "0 13/0/000004/002//009 => 22/8/000001/// d'0' ['' '' 0]"},
            {"repeated end zone of the output next to the relation reads empty", FormulaType_Fault,
             "4,2,4,9,13 = 4,2,4,9,22,e;",
             "0 13/0/000004/002//009 => 22/8/000004/002//009 d'0' ['' '' 0]"},
            {"restore reads as normal link", FormulaType_Fault, "1,1,13 ><= 1,0,22,e;",
             "restore 0 13/0/000001/001// => 22/8/000001/// d'0' ['' '' 0]"},
            {"NAND", FormulaType_Action, "1,1,13+2,0,14 &!= 1,0,22,e;",
             "1 13/0/000001/001// + 14/0/000002/// => 22/8/000001/// d'0' ['' '' 0]"},
            {"NOR", FormulaType_Action, "1,1,13 |!= 1,0,22,d;",
             "2 13/0/000001/001// => 22/9/000001/// d'0' ['' '' 0]"},
            {"NOT", FormulaType_Action, "1,1,13 !!= 1,0,22,5s;",
             "3 13/0/000001/001// => 22/7/000001/// d'5' ['' '' 0]"},
            {"alarm letters", FormulaType_Alarm, "l1,1,13x2,1,13 = 1,0,22,e;",
             "0 13/55/000001/001// x 13/0/000002/001// => 22/8/000001/// d'0' ['' '' 0]"},
            {"far alarm", FormulaType_Mix, "F5,3,13 = 1,0,22,e;",
             "0 13/82/000005/003// => 22/8/000001/// d'0' ['' '' 0]"},
            {"mix letters", FormulaType_Mix, "t1,0,1xa1,0,2xR1,0,3xl1,0,4xk1,0,5x1,0,6 = 1,0,22,e;",
             "0 1/3/000001/// x 2/6/000001/// x 3/18/000001/// x 4/55/000001/// x 5/8/000001/// "
             "x 6/0/000001/// => 22/8/000001/// d'0' ['' '' 0]"},
            {"keywords and timer", FormulaType_Mix, "u2xpxrxjxv7+z8:30:5:135 = v4;=d=t=9",
             "0 902/51/999999/2// x 903/6/900001/00// x 950/11/0/0// x 951/12/0/0// x 953/0/7/// "
             "+ 960/48/8/30/135 /5 => 953/0/ 4/// d'' ['d' 't' 9]"},
            {"panel outputs and LED", FormulaType_Mix, "f1,1,13 = 0,0,905,30s;0,0,909,d;h2,4,c,3;",
             "0 13/1/000001/001// => 905/7//// d'30'; 909/9//// d'0'; 901/2/2/4// d'3' ['' '' 0]"},
            {"bad output items are dropped", FormulaType_Mix,
             "f1,1,13 = 1,2,3,4,e;1,0,22,q;2,0,22,e;;",
             "0 13/1/000001/001// => 22/8/000002/// d'0' ['' '' 0]"},
            {"separator in the trailer shifts it", FormulaType_Mix, "f1,1,13 = 1,0,22,e;=a=b=c=4",
             "0 13/1/000001/001// => 22/8/000001/// d'0' ['a' 'b' 0]"},
        };
        for (const auto& c : cases) {
            // Starts as false so that the check proves read has set it.
            bool ok = false;
            const FormulaPtr f = FormulaText::read(1, 2, c.type, c.text, &ok);
            QVERIFY2(ok && f, c.name);
            QVERIFY2(describe(f) == c.fields, qPrintable(QString("%1: %2").arg(c.name, describe(f))));
        }
    }

    void readerRejects()
    {
        // Unlike a faulty plain output, one bad input item or one malformed LED output rejects the
        // whole formula. Device inputs with 3, 5 or 7 fields are read in the cases above, whereas
        // 4 and 6 fields are refused here.
        const struct { const char* name; const char* text; } cases[] = {
            {"no separator", "f1,3,13 1,0,22,e;"},
            {"no input rows", " = 1,0,22,e;=d=t=0"},
            {"empty input item", "f1,3,13x = 1,0,22,e;"},
            {"device input of four fields", "f1,3,5,13 = 1,0,22,e;"},
            {"device input of six fields", "f1,3,5,0,13,2 = 1,0,22,e;"},
            {"short key input", "h1 = 1,0,22,e;"},
            {"LED output shorter than four characters", "f1,3,13 = h1;"},
            {"LED output missing fields", "f1,3,13 = 1,0,22,e;h1,3,b;"},
        };
        for (const auto& c : cases) {
            // Starts as true, the opposite of readerCases, so that a rejection has to clear it.
            bool ok = true;
            QVERIFY2(!FormulaText::read(1, 1, FormulaType_Mix, c.text, &ok), c.name);
            QVERIFY2(!ok, c.name);
        }

        bool ok = true;
        QVERIFY(!FormulaText::fromEvent(EventPtr(), &ok));
        QVERIFY(!ok);
        ok = true;
        // An event of another class must be refused just like a null one. The flag is set to true
        // again first, because the previous call has cleared it.
        QVERIFY(!FormulaText::fromEvent(EventPtr(new HeartEvent), &ok));
        QVERIFY(!ok);
    }
};

// A console application object is enough, so the test runs without a display. The moc file has to
// be included because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(tst_FormulaText)
#include "tst_FormulaText.moc"
