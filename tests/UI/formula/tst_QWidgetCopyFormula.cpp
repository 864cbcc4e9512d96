/*
 * Drives the dialog that copies a formula under new zone numbers: a table lists each source zone
 * once beside an editable new zone, a spin box gives the number of copies, and OK builds them. The
 * tests write formulas as short strings, act on the child widgets by object name and flatten the
 * results back into strings. The copies are read from getNewFormulaList() after sendOk(true);
 * before OK, after Cancel and after a refusal that list is empty. sendOk is just an answer to the
 * page, and the dialog stays open. The source must come out unchanged.
 */
#include "ModalDriver.h"

#include "UI/formula/QWidgetCopyFormula.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

namespace {

// A formula from "c:kind:zone0:zone1" (cause, first row), "d:..." (cause,
// second row) and "e:..." (effect) entries.
FormulaPtr formula(const QStringList& entries)
{
    FormulaPtr f(new Formula);
    f->nPanelId = 1;
    f->nId = 7;
    f->type = FormulaType_Mix;
    f->title = QStringLiteral("Source");
    // Both cause rows exist from the start so that "d" entries can go to index 1. A second row
    // that stays empty is removed at the end.
    f->listInItems = {QList<FEPtr>{}, QList<FEPtr>{}};
    for (const QString& entry : entries) {
        // split keeps empty parts, so "c:1:000010:" gives four parts with an empty last one. Every
        // entry needs its three colons, because p[3] is read without a check.
        const QStringList p = entry.split(QLatin1Char(':'));
        FEPtr e(new FormulaElement);
        e->nDevType = p[1].toInt();
        e->strZone0 = p[2];
        e->strZone1 = p[3];
        e->strDevNum0 = QStringLiteral("003");
        e->nState = 1;
        // "e" marks an effect and "c" the first cause row; any other prefix lands in the second
        // cause row.
        if (p[0] == "e") {
            e->bOut = true;
            f->listOutItems.append(e);
        } else {
            f->listInItems[p[0] == "c" ? 0 : 1].append(e);
        }
    }
    if (f->listInItems[1].isEmpty())
        f->listInItems.removeLast();
    return f;
}

// "zone0/zone1" of every element, causes first.
QString zones(const FormulaPtr& f)
{
    // An empty zone leaves its side of the slash blank, so an element with just zone 10 reads
    // "000010/" and one without zones reads "/".
    QStringList list;
    for (const QList<FEPtr>& row : f->listInItems) {
        for (const FEPtr& e : row)
            list << e->strZone0 + QLatin1Char('/') + e->strZone1;
    }
    for (const FEPtr& e : f->listOutItems)
        list << e->strZone0 + QLatin1Char('/') + e->strZone1;
    return list.join(QLatin1Char(' '));
}

// A text snapshot for comparing before and after; a second pointer to the formula would simply
// follow each change. The word "row" opens each cause row, so an element that moved to the other
// row changes the text too.
QString everything(const FormulaPtr& f)
{
    QStringList list{QString::number(f->nId), f->title, QString::number(f->type)};
    for (const QList<FEPtr>& row : f->listInItems) {
        list << QStringLiteral("row");
        for (const FEPtr& e : row)
            list << QStringLiteral("%1,%2,%3,%4,%5,%6").arg(e->nDevType).arg(e->strZone0, e->strZone1, e->strDevNum0)
                        .arg(e->nState).arg(e->bOut);
    }
    for (const FEPtr& e : f->listOutItems)
        list << QStringLiteral("%1,%2,%3,%4").arg(e->nDevType).arg(e->strZone0, e->strZone1, e->strDevNum0);
    return list.join(QLatin1Char(';'));
}

} // namespace

class tst_QWidgetCopyFormula : public QObject
{
    Q_OBJECT
private slots:
    void copies_data();
    void copies();
    void newZoneText_data();
    void newZoneText();
    void cancelAnswersOnly();
    void typedNewZones_data();
    void typedNewZones();
};

void tst_QWidgetCopyFormula::copies_data()
{
    QTest::addColumn<QStringList>("source");
    QTest::addColumn<QStringList>("table");     // the zones listed, in order
    QTest::addColumn<QStringList>("cells");     // what the user leaves in each new-zone cell
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("expected");  // zones() of each copy

    // The new zone goes up by one per copy: 20, 21, 22. Kind 900 keeps its "1", and the variable
    // (953) keeps 000010 although the same zone is replaced in the device elements.
    QTest::newRow("10 to 20, three copies")
        << QStringList{"c:1:000010:", "e:6:000010:", "e:900:1:", "e:953:000010:"} << QStringList{"000010"}
        << QStringList{"000020"} << 3
        << QStringList{"000020/ 000020/ 1/ 000010/", "000021/ 000021/ 1/ 000010/", "000022/ 000022/ 1/ 000010/"};
    // A cell left as it was keeps its zone in all copies, while 30 is padded and counted on to 31.
    QTest::newRow("unchanged zone")
        << QStringList{"c:1:000010:", "c:1:000011:"} << QStringList{"000010", "000011"}
        << QStringList{"000010", "30"} << 2
        << QStringList{"000010/ 000030/", "000010/ 000031/"};
    // Counting goes from 999999 to 000001, so no copy gets zone 0.
    QTest::newRow("past 999999")
        << QStringList{"c:1:000010:", "e:6:000010:"} << QStringList{"000010"} << QStringList{"999999"} << 3
        << QStringList{"999999/ 999999/", "000001/ 000001/", "000002/ 000002/"};
    // Both zones occur three times but are listed once. Each has its own counter, 100 and 101 for
    // zone 5, 200 and 201 for zone 7, applied to the first zone and to the range end alike.
    QTest::newRow("zone in several elements and as range end")
        << QStringList{"c:1:000005:000007", "d:2:000007:", "e:6:000005:", "e:6:000007:000005"}
        << QStringList{"000005", "000007"} << QStringList{"100", "200"} << 2
        << QStringList{"000100/000200 000200/ 000100/ 000200/000100", "000101/000201 000201/ 000101/ 000201/000101"};
    // The cell is left at "10", but its padded form 000010 differs from the stored text, so this
    // zone counts up while 000012 stays.
    QTest::newRow("stored 10 counts as changed") << QStringList{"c:1:10:", "e:6:000012:"}
                                                 << QStringList{"10", "000012"} << QStringList{"10", "000012"} << 2
                                                 << QStringList{"000010/ 000012/", "000011/ 000012/"};
    // None of these kinds brings a zone into the table, and their texts, such as "07/015" of kind
    // 960, pass into the copies untouched.
    QTest::newRow("only special kinds")
        << QStringList{"c:900:1:", "c:960:07:015", "e:904::", "e:902::"} << QStringList{} << QStringList{} << 2
        << QStringList{"1/ 07/015 / /", "1/ 07/015 / /"};
}

void tst_QWidgetCopyFormula::copies()
{
    QFETCH(QStringList, source);
    QFETCH(QStringList, table);
    QFETCH(QStringList, cells);
    QFETCH(int, count);
    QFETCH(QStringList, expected);

    QWidget page;
    page.resize(800, 600);
    FormulaPtr f = formula(source);
    const QString before = everything(f);
    // The page is the parent and deletes the dialog, so the test does not.
    auto* dialog = new QWidgetCopyFormula(&page, f);
    page.show();
    QTableWidget* grid = dialog->findChild<QTableWidget*>("tableWidget_clone");
    QCOMPARE(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Original Zone"));
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("New Zone"));
    QCOMPARE(grid->rowCount(), table.size());
    for (int row = 0; row < table.size(); ++row) {
        QCOMPARE(grid->item(row, 0)->text(), table[row]);
        QVERIFY(!(grid->item(row, 0)->flags() & Qt::ItemIsEditable));
        auto* cell = qobject_cast<QLineEdit*>(grid->cellWidget(row, 1));
        QVERIFY(cell);
        // The new zone starts as the original one; leaving the cell alone is how a user keeps a
        // zone.
        QCOMPARE(cell->text(), table[row]);
        // setText would bypass a validator, so the zone is typed key by key and then read back to
        // see that no key was swallowed.
        if (cells[row] != table[row]) {
            cell->selectAll();
            QTest::keyClick(cell, Qt::Key_Delete);
            QTest::keyClicks(cell, cells[row]);
            QCOMPARE(cell->text(), cells[row]);
        }
    }
    dialog->findChild<QSpinBox*>("spinBox_cloneNum")->setValue(count);
    QVERIFY(dialog->getNewFormulaList().isEmpty());
    QSignalSpy spy(dialog, &QWidgetPopup::sendOk);
    QTest::mouseClick(dialog->findChild<QPushButton*>("pButton_cloneOk"), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    // Closing is the page's business.
    QVERIFY(dialog->isVisible());

    const QList<FormulaPtr> copies = dialog->getNewFormulaList();
    QStringList got;
    for (const FormulaPtr& c : copies) {
        got << zones(c);
        // Compares pointers: each copy has to be a new object, not the source handed back.
        QVERIFY(c != f);
        QCOMPARE(c->title, f->title);
        QCOMPARE(c->listInItems.size(), f->listInItems.size());
    }
    QCOMPARE(got, expected);
    QCOMPARE(everything(f), before);
    // The copies share no element with the source or with each other.
    if (copies.size() > 1 && !copies[0]->listInItems.isEmpty()) {
        copies[0]->listInItems[0][0]->strZone0 = QStringLiteral("x");
        QVERIFY(copies[1]->listInItems[0][0]->strZone0 != QLatin1String("x"));
        QCOMPARE(everything(f), before);
    }
}

void tst_QWidgetCopyFormula::newZoneText_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("zone");
    // The text is padded to six digits and cut after six. On its own the function accepts an empty
    // cell as "000000"; refusing that is left to OK, as typedNewZones shows.
    QTest::newRow("12") << "12" << "000012";
    QTest::newRow("empty") << "" << "000000";
    QTest::newRow("six") << "000123" << "000123";
    QTest::newRow("seven") << "1234567" << "123456";
}

void tst_QWidgetCopyFormula::newZoneText()
{
    QFETCH(QString, cell);
    QFETCH(QString, zone);
    QCOMPARE(QWidgetCopyFormula::newZoneText(cell), zone);
}

// Cancel sends a single sendOk(false), builds nothing and leaves the dialog for the page to close.
void tst_QWidgetCopyFormula::cancelAnswersOnly()
{
    QWidget page;
    FormulaPtr f = formula({"c:1:000010:"});
    auto* dialog = new QWidgetCopyFormula(&page, f);
    page.show();
    QSignalSpy spy(dialog, &QWidgetPopup::sendOk);
    QTest::mouseClick(dialog->findChild<QPushButton*>("pButton_cloneCancel"), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QVERIFY(dialog->getNewFormulaList().isEmpty());
    QVERIFY(dialog->isVisible());
    // The spin box offers 1 to 10 copies.
    QSpinBox* qty = dialog->findChild<QSpinBox*>("spinBox_cloneNum");
    QCOMPARE(qty->minimum(), 1);
    QCOMPARE(qty->maximum(), 10);
    QCOMPARE(qty->value(), 1);
}

void tst_QWidgetCopyFormula::typedNewZones_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("12") << "12" << true;
    QTest::newRow("999999") << "999999" << true;
    QTest::newRow("cleared") << "" << false;
    // Zero is refused by its value, so writing it with six digits does not help.
    QTest::newRow("0") << "0" << false;
    QTest::newRow("000000") << "000000" << false;
    // newZoneText would cut this to 123456, so the check has to look at the text before it is cut.
    QTest::newRow("seven digits") << "1234567" << false;
    // Too large even for a 64-bit integer, so a conversion that fails must count as a refusal.
    QTest::newRow("twenty digits") << "99999999999999999999" << false;
}

// A new zone that is no zone is refused with a message and makes no copy.
void tst_QWidgetCopyFormula::typedNewZones()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    // Has to exist before OK is pressed, because the message box opens inside the click. Its title
    // and text are read back from boxes().
    ModalDriver driver;
    QWidget page;
    auto* dialog = new QWidgetCopyFormula(&page, formula({"c:1:000010:"}));
    page.show();
    auto* cell = qobject_cast<QLineEdit*>(dialog->findChild<QTableWidget*>("tableWidget_clone")->cellWidget(0, 1));
    cell->selectAll();
    QTest::keyClick(cell, Qt::Key_Delete);
    QTest::keyClicks(cell, typed);
    QSignalSpy spy(dialog, &QWidgetPopup::sendOk);
    QTest::mouseClick(dialog->findChild<QPushButton*>("pButton_cloneOk"), Qt::LeftButton);
    // A refusal sends no signal at all, not even sendOk(false), so the page does not take it for
    // an answer.
    QCOMPARE(spy.count(), accepted ? 1 : 0);
    QCOMPARE(driver.boxes().size(), accepted ? 0 : 1);
    if (accepted) {
        // For "12" this expects "000012/", the padded zone and no range end.
        QCOMPARE(zones(dialog->getNewFormulaList().value(0)), QStringLiteral("%1/").arg(typed.toInt(), 6, 10, QLatin1Char('0')));
    } else {
        QCOMPARE(driver.boxes().at(0).title, QStringLiteral("Notice"));
        QVERIFY(driver.boxes().at(0).text.contains(QStringLiteral("enter 1 to 999999")));
        QVERIFY(dialog->getNewFormulaList().isEmpty());
    }
}

QTEST_MAIN(tst_QWidgetCopyFormula)
#include "tst_QWidgetCopyFormula.moc"
