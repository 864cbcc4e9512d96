/*
 * Tests the extended formula page from its text rules up to the database. The table-driven tests
 * of composing, reading, quantities and picker codes call FormulaExText and FormItem::composeCode
 * directly and need no page. The others build a fixture project, a manager and a page through
 * makePage, work the tables and buttons as a user would, and compare the widgets with the rows
 * read straight from the FormulaEx table. A ModalDriver, renewed for each test, records the
 * message boxes and runs a handler on a dialog, so the handler has to be set before the action
 * that opens one.
 */
#include "FixtureProject.h"
#include "ModalDriver.h"
#include "Screenshot.h"
#include "ViewTexts.h"
#include "WidgetTexts.h"

#include "Manager/formulaExManager.h"
#include "UI/formulaEx/FormFormula.h"
#include "UI/formulaEx/FormItem.h"
#include "UI/formulaEx/FormulaExText.h"
#include "UI/formulaEx/formulaDelegate.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// "device|last" cells of table rows.
QList<FormulaExText::Cells> cells(const QStringList& rows)
{
    QList<FormulaExText::Cells> list;
    for (const QString& row : rows) {
        const QStringList p = row.split(QLatin1Char('|'));
        list.append({p.value(0), p.value(1)});
    }
    return list;
}

// Flattens elements to code/quantity/last so that they compare as plain texts. The last part is
// the delay padded to two digits for effects, 5 as 05, and the relation for conditions.
QStringList texts(const QList<FormulaExElement>& list, bool effect)
{
    QStringList out;
    for (const FormulaExElement& e : list)
        out << QStringLiteral("%1/%2/%3").arg(e.devCode).arg(e.devQty)
                   .arg(effect ? QStringLiteral("%1").arg(e.delayTime, 2, 10, QLatin1Char('0')) : e.relation);
    return out;
}

// Number and text of every stored extended formula of the panel, by number.
QStringList storedFormulas(int panelId)
{
    QStringList list;
    // Goes to the database and past the manager, so the tests see what a save left behind and not
    // what the manager holds in memory.
    QSqlQuery query(TempProject::db());
    query.prepare("SELECT FormulaId, Content FROM FormulaEx WHERE ControllerId = ? ORDER BY FormulaId");
    query.addBindValue(panelId);
    query.exec();
    while (query.next())
        list << query.value(0).toString() + QLatin1Char(':') + query.value(1).toString();
    return list;
}

// The rows of a device table of the page, "device|qty|last" each.
QStringList tableRows(const QTableWidget* table)
{
    QStringList list;
    for (int row = 0; row < table->rowCount(); ++row)
        list << rowTexts(table, row).join(QLatin1Char('|'));
    return list;
}

} // namespace

class tst_FormFormula : public QObject
{
    Q_OBJECT
private:
    // The page gets the manager as a plain pointer, and the manager loads from the project, so the
    // three are declared in the order they depend on each other and destroyed in reverse. cleanup
    // keeps to the same rule by dropping the host, and the page with it, before the manager.
    std::unique_ptr<FixtureProject> m_project;
    std::unique_ptr<formulaExManager> m_manager;
    std::unique_ptr<QWidget> m_host;
    FormFormula* m_page = nullptr;
    std::unique_ptr<ModalDriver> m_driver;

    template <class T> T* child(const char* name) const { return m_page->findChild<T*>(QString::fromLatin1(name)); }
    QTableWidget* list() const { return child<QTableWidget>("tableWidget"); }
    QTableWidget* conditions() const { return child<QTableWidget>("tableWidgetCondition"); }
    QTableWidget* effects() const { return child<QTableWidget>("tableWidgetEffect"); }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }

    void makePage(int panelId)
    {
        // The project outlives a second makePage in the same test, so the new page reads what the
        // first one stored. A test that has to change the data beforehand creates the project
        // itself, and it is then left as it is.
        if (!m_project) {
            m_project.reset(new FixtureProject);
            QVERIFY(m_project->isValid());
        }
        // The old page goes before the manager it points to is replaced.
        m_host.reset();
        m_manager.reset(new formulaExManager);
        m_manager->initData(panelId, 0);
        // In the window the tree keeps the focus when a node is shown.
        m_host.reset(new QWidget);
        auto* layout = new QVBoxLayout(m_host.get());
        auto* tree = new QLineEdit(m_host.get());
        layout->addWidget(tree);
        m_page = new FormFormula(m_manager.get(), panelId, m_host.get());
        layout->addWidget(m_page);
        m_host->resize(1200, 800);
        m_host->show();
        tree->setFocus();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }

    // Types the text into a cell through its editor, as the user does.
    void typeCell(QTableWidget* table, int row, int col, const QString& text)
    {
        QTableWidgetItem* item = table->item(row, col);
        // editItem needs an item to work on, and a cell that was never filled may have none.
        if (!item) {
            item = new QTableWidgetItem;
            table->setItem(row, col, item);
        }
        table->setCurrentCell(row, col);
        table->editItem(item);
        // The open editor is the widget the view has set on that index; null means that the cell
        // did not go into editing.
        auto* edit = qobject_cast<QLineEdit*>(table->indexWidget(table->model()->index(row, col)));
        QVERIFY(edit);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Enter);
        // The closed editor goes with the next event loop pass.
        QCoreApplication::processEvents();
        // Holds only for text the cell accepts as typed. A refused code puts the old text back,
        // which is why typedCodeRefused goes through these steps itself.
        QCOMPARE(table->item(row, col)->text(), text);
    }

    void clickListRow(int row)
    {
        QTableWidget* t = list();
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, t->visualItemRect(t->item(row, 0)).center());
    }

private slots:
    // Only the driver is made here; the tests that work on plain text never build a page.
    void init() { m_driver.reset(new ModalDriver); }
    void cleanup()
    {
        m_host.reset();
        m_manager.reset();
        m_driver.reset();
        m_project.reset();
    }

    void compose_data()
    {
        QTest::addColumn<QStringList>("conditionRows");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("effectRows");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("qualifies");
        // A 5 is written as 05 and an empty delay as 00, effects are parted by a blank, and a
        // condition's relation follows its code directly.
        QTest::newRow("worked example")
            << QStringList{"G00100503|x", "G00100603|+", "S00200204|"} << "=" << QStringList{"G00200113|5", "S00300116|"}
            << "G00100503xG00100603+S00200204=G0020011305 S0030011600" << true;
        QTest::newRow("=x") << QStringList{"00701202|"} << "=x" << QStringList{"00701203|60"} << "00701202=x0070120360"
                            << true;
        // The empty relation of G1 ends the conditions, so G2 is dropped.
        QTest::newRow("stops after a row without relation")
            << QStringList{"G1|", "G2|x"} << "=" << QStringList{"E1|1"} << "G1=E101" << true;
        // An empty device ends them too, but the relation before it stays: G1x.
        QTest::newRow("stops at an empty device")
            << QStringList{"G1|x", "|+", "G3|"} << "=" << QStringList{"E1|"} << "G1x=E100" << true;
        QTest::newRow("empty condition row") << QStringList{"|x"} << "=" << QStringList{"E1|1"} << "=E101" << false;
        // Effects end at the first row without a device, so E3 is dropped.
        QTest::newRow("empty effect rows")
            << QStringList{"G1|"} << "=" << QStringList{"E1|2", "|", "E3|3"} << "G1=E102" << true;
        // Three characters with a condition qualify even without an effect, while the two of the
        // next row do not.
        QTest::newRow("no effect") << QStringList{"G1|"} << "=" << QStringList{"|"} << "G1=" << true;
        QTest::newRow("short") << QStringList{"A|"} << "=" << QStringList{} << "A=" << false;
    }
    void compose()
    {
        QFETCH(QStringList, conditionRows);
        QFETCH(QString, action);
        QFETCH(QStringList, effectRows);
        QFETCH(QString, text);
        QFETCH(bool, qualifies);
        // Starts as the opposite of the expected value, so the check fails if compose leaves it
        // untouched.
        bool ok = !qualifies;
        QCOMPARE(FormulaExText::compose(cells(conditionRows), action, cells(effectRows), &ok), text);
        QCOMPARE(ok, qualifies);
    }

    void read_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("conditionRows");
        QTest::addColumn<QStringList>("effectRows");
        // The middle number is the quantity, which an S code carries in the three digits before
        // its type: S00200204 has 002 there, so 2. A G code gives 0.
        QTest::newRow("worked example")
            << "G00100503xG00100603+S00200204=G0020011305 S0030011600" << "="
            << QStringList{"G00100503/0/x", "G00100603/0/+", "S00200204/2/"}
            << QStringList{"G00200113/0/05", "S00300116/1/00"};
        // A relation with nothing behind it makes a further, empty condition row.
        QTest::newRow("relation on the last row") << "G00100503x=G0020011305" << "="
                                                  << QStringList{"G00100503/0/x", "/0/"} << QStringList{"G00200113/0/05"};
        // The second blank yields an empty token, kept as an effect row of its own with delay 0.
        QTest::newRow("two blanks") << "G1=G0020011305  S0030011600" << "=" << QStringList{"G1/0/"}
                                    << QStringList{"G00200113/0/05", "/0/00", "S00300116/1/00"};
        QTest::newRow("=x, token of 10") << "00701202=x0070120310" << "=x" << QStringList{"00701202/0/"}
                                         << QStringList{"00701203/0/10"};
        // The code keeps its eight characters and only the ninth is left for the delay, 9.
        QTest::newRow("token of 9") << "A=123456789" << "=" << QStringList{"A/0/"} << QStringList{"12345678/0/09"};
        QTest::newRow("token of 7") << "A=1234567" << "=" << QStringList{"A/0/"} << QStringList{"1234567/0/00"};
        // In longer tokens the last two characters are the delay: 13 split into 11 and 2, and the
        // 11 of the second token into 9 and 2.
        QTest::newRow("pattern code of 13") << "00701202=123*560010205 12345600103" << "="
                                            << QStringList{"00701202/0/"}
                                            << QStringList{"123*5600102/0/05", "123456001/0/03"};
        // Without an = there is nothing to split at: both lists stay empty and the mode falls back
        // to the plain =.
        QTest::newRow("no mode") << "G00100503" << "=" << QStringList{} << QStringList{};
    }
    void read()
    {
        QFETCH(QString, text);
        QFETCH(QString, action);
        QFETCH(QStringList, conditionRows);
        QFETCH(QStringList, effectRows);
        QString mode;
        QList<FormulaExElement> c;
        QList<FormulaExElement> e;
        FormulaExText::read(text, &mode, &c, &e);
        QCOMPARE(mode, action);
        QCOMPARE(texts(c, false), conditionRows);
        QCOMPARE(texts(e, true), effectRows);
    }

    void quantity_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        // The typed number goes into the three digits before the type: S 003 001 16 becomes S 003
        // 012 16.
        QTest::newRow("zone code 12") << "S00300116" << "12" << "S00301216";
        // A G code turns into an S code, as its device digits 005 give way to the quantity 003.
        QTest::newRow("device code 3") << "G00100503" << "3" << "S00100303";
        QTest::newRow("8 characters") << "00701202" << "3" << "00701202";
        // 0, a text that is no number, and 1000, which three digits cannot hold, leave the code as
        // it was.
        QTest::newRow("0") << "G00100503" << "0" << "G00100503";
        QTest::newRow("not a number") << "G00100503" << "abc" << "G00100503";
        QTest::newRow("1000") << "G00100503" << "1000" << "G00100503";
        QTest::newRow("empty code") << "" << "3" << "";
    }
    void quantity()
    {
        QFETCH(QString, code);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QCOMPARE(FormulaExText::applyQuantity(code, typed), result);
    }

    // The page on the VelaN panel: Save needs a current row, Save New
    // numbers from 1, Delete renumbers, and a quantity typed rewrites a code.
    void saveAndDelete()
    {
        makePage(FixtureProject::VelaId);
        QCOMPARE(columnTexts(list()->model(), 0), QStringList{"S00100103=S0020010100"});
        QCOMPARE(tableRows(conditions()), QStringList{"S00100103|1|"});
        QCOMPARE(tableRows(effects()), QStringList{"S00200101|1|00"});
        QCOMPARE(comboTexts(child<QComboBox>("cmbBoxAction")), QStringList{"="});
        QCOMPARE(headerTexts(effects()), (QStringList{"Device", "Device Qty", "Delay Time"}));

        // Loading fills the tables from the first formula but makes no row current, so Save has
        // nothing to write to.
        click("btnSaveFormula");
        QCOMPARE(m_driver->boxes().value(0).title, QStringLiteral("Note"));
        QCOMPARE(m_driver->boxes().value(0).text, QStringLiteral("No Formula selected!"));
        QCOMPARE(m_driver->boxes().value(0).icon, int(QMessageBox::Warning));

        typeCell(conditions(), 0, 0, "G00100503");
        // The quantity rewrites the code in the first column: G 001 005 03 becomes S 001 002 03.
        typeCell(conditions(), 0, 1, "2");
        QCOMPARE(conditions()->item(0, 0)->text(), QStringLiteral("S00100203"));
        typeCell(effects(), 0, 2, "7");
        click("btnSaveNewFormula");
        QCOMPARE(storedFormulas(FixtureProject::VelaId),
                 (QStringList{"1:S00100103=S0020010100", "2:S00100203=S0020010107"}));
        QCOMPARE(list()->rowCount(), 2);
        saveScreenshot(m_page, QStringLiteral("formula_ex"));

        clickListRow(0);
        QCOMPARE(tableRows(conditions()), QStringList{"S00100103|1|"});
        click("btnDelFormula");
        // The number 1 is free after the delete, so the former number 2 moves up to it.
        QCOMPARE(storedFormulas(FixtureProject::VelaId), QStringList{"1:S00100203=S0020010107"});
        QCOMPARE(m_manager->m_mapData.keys(), QStringList{"1"});

        // Delete without a current row stores the rows again.
        m_manager->initData(FixtureProject::VelaId, 0);
        makePage(FixtureProject::VelaId);
        click("btnDelFormula");
        QCOMPARE(storedFormulas(FixtureProject::VelaId), QStringList{"1:S00100203=S0020010107"});
    }

    // The tables show the current row however it became current (mouse,
    // keys, Delete, Save New) and Save writes into the row they came from.
    void tablesFollowCurrentRow()
    {
        const int vela = FixtureProject::VelaId;
        makePage(vela);
        clickListRow(0);
        typeCell(conditions(), 0, 0, "G00100503");
        click("btnSaveNewFormula");
        // Save New makes the added row current, so the next Save goes to number 2 and leaves
        // number 1 alone.
        QCOMPARE(list()->currentRow(), 1);
        typeCell(conditions(), 0, 0, "G00100603");
        click("btnSaveFormula");
        QCOMPARE(storedFormulas(vela), (QStringList{"1:S00100103=S0020010100", "2:G00100603=S0020010100"}));

        clickListRow(0);
        // The row changes by key here; the Save after it, with nothing edited, shows that the
        // tables belong to the row that is now current.
        QTest::keyClick(list(), Qt::Key_Down);
        QCOMPARE(tableRows(conditions()), QStringList{"G00100603|0|"});
        click("btnSaveFormula");
        QCOMPARE(storedFormulas(vela), (QStringList{"1:S00100103=S0020010100", "2:G00100603=S0020010100"}));

        clickListRow(0);
        click("btnDelFormula");
        // The row that moved up becomes current and fills the tables, so the edit below is saved
        // as number 1.
        QCOMPARE(tableRows(conditions()), QStringList{"G00100603|0|"});
        typeCell(conditions(), 0, 0, "G00100703");
        click("btnSaveFormula");
        QCOMPARE(storedFormulas(vela), QStringList{"1:G00100703=S0020010100"});

        click("btnDelFormula");
        QCOMPARE(storedFormulas(vela), QStringList{});
        // With the last formula gone one blank condition row remains and no row is current.
        QCOMPARE(tableRows(conditions()), QStringList{"||"});
        click("btnSaveFormula");
        QCOMPARE(m_driver->boxes().value(0).text, QStringLiteral("No Formula selected!"));
        QVERIFY(m_driver->errors().isEmpty());
    }

    // A pattern code of the Lumo8 picker and its delay: refused where the
    // define would cut the text, stored and read back as made where not.
    void patternCodeKept()
    {
        makePage(FixtureProject::Lumo8Id);
        // The choices are set in the picker while it is closed; the dialog opened later only has
        // to be confirmed.
        auto* picker = qobject_cast<formulaDelegate*>(effects()->itemDelegateForColumn(0))->picker();
        picker->findChild<QRadioButton*>("radioBtnFuzzy")->click();
        const QString pattern = QStringLiteral("123*56");
        const char* names[] = {"cmbFuzzy1", "cmbFuzzy2", "cmbFuzzy3", "cmbFuzzy4", "cmbFuzzy5", "cmbFuzzy6"};
        for (int i = 0; i < 6; ++i) {
            auto* combo = picker->findChild<QComboBox*>(names[i]);
            combo->setCurrentIndex(combo->findText(pattern.mid(i, 1)));
        }
        auto* types = picker->findChild<QComboBox*>("cmbFuzzyDevType2");
        // Type 2 ends up as the 02 of 123*5600102, behind the six pattern characters and 001.
        types->setCurrentIndex(types->findData(2));

        clickListRow(0);
        effects()->setFocus();
        effects()->setCurrentCell(0, 0);
        effects()->editItem(effects()->item(0, 0));
        auto* edit = qobject_cast<QLineEdit*>(effects()->indexWidget(effects()->model()->index(0, 0)));
        QVERIFY(edit);
        // Has to be in place before the double click that opens the picker.
        m_driver->handleModal([](QWidget* w) {
            QTest::mouseClick(w->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        });
        QTest::mouseDClick(edit, Qt::LeftButton);
        QTRY_COMPARE(tableRows(effects()), QStringList{"123*5600102|0|00"});
        typeCell(effects(), 0, 2, "5");
        // Eleven characters and a delay of two: stored two characters to a
        // byte, the formula would lose the delay's last digit.
        click("btnSaveFormula");
        QCOMPARE(m_driver->boxTexts(),
                 QStringList{"Note: The formula S0010010=123*560010205 is not saved: the panel cannot hold it whole, as the "
                             "panel stores a formula two characters to a byte (a sign such as \"=\" a byte of its "
                             "own) and this one has 21 characters besides the \"=\", an odd number: its last one would "
                             "be lost; one with an even number goes whole, such as one pattern on each side of \"=\"."});
        QCOMPARE(storedFormulas(FixtureProject::Lumo8Id), QStringList{"1:S0010010=S0020010"});

        // Two of them make whole bytes: stored, and read back as made.
        QVERIFY(TempProject::exec("UPDATE FormulaEx SET Content = ? WHERE ControllerId = ?",
                                  {"S0010010=123*560010205 123*560010210", FixtureProject::Lumo8Id}));
        // The text was written past the page and its manager, so both are built anew to load it.
        // Its codes have 8 + 13 + 13 = 34 characters, an even number.
        makePage(FixtureProject::Lumo8Id);
        clickListRow(0);
        QCOMPARE(tableRows(effects()), (QStringList{"123*5600102|0|05", "123*5600102|0|10"}));
        click("btnSaveFormula");
        QCOMPARE(storedFormulas(FixtureProject::Lumo8Id), QStringList{"1:S0010010=123*560010205 123*560010210"});
    }

    // A typed device code the picker could not make is refused in its cell
    // with a message; the stored formula stays.
    void typedCodeRefused()
    {
        const int vela = FixtureProject::VelaId;
        makePage(vela);
        clickListRow(0);
        const QList<QPair<QString, QString>> refused = {
            {QStringLiteral("G001=0503"), QStringLiteral("The device code is not valid.")},
            {QString(300, QLatin1Char('1')), QStringLiteral("The device code is not valid.")},
            // A zone the VelaN panel does not hold.
            {QStringLiteral("S06100101"),
             QStringLiteral("Controller 2 holds zones 000001 to 000060: its rows cannot name zone 000061.")},
            {QStringLiteral("G06100101"),
             QStringLiteral("Controller 2 holds zones 000001 to 000060: its rows cannot name zone 000061.")},
        };
        for (const auto& r : refused) {
            const QString& typed = r.first;
            QTableWidgetItem* item = conditions()->item(0, 0);
            conditions()->setCurrentCell(0, 0);
            conditions()->editItem(item);
            auto* edit = qobject_cast<QLineEdit*>(conditions()->indexWidget(conditions()->model()->index(0, 0)));
            QVERIFY(edit);
            edit->selectAll();
            QTest::keyClicks(edit, typed);
            QTest::keyClick(edit, Qt::Key_Enter);
            // The box can come after the key event has returned, so the count is waited for.
            QTRY_COMPARE(m_driver->boxes().size(), 1);
            QVERIFY2(m_driver->boxes().at(0).text.startsWith(r.second), qPrintable(m_driver->boxes().at(0).text));
            // The cell is back at its loaded code, so the Save at the end writes the formula
            // unchanged.
            QCOMPARE(item->text(), QStringLiteral("S00100103"));
            // A new driver starts with an empty list of boxes, which keeps the count at 1 in the
            // next pass.
            m_driver.reset(new ModalDriver);
        }
        click("btnSaveFormula");
        QCOMPARE(storedFormulas(vela), QStringList{"1:S00100103=S0020010100"});
    }

    // A text the VelaN define would not carry whole (an address or a
    // quantity past one byte, which the frame would cut) is refused as Save
    // or Save New composes it, with a box saying why: nothing is stored and
    // the list keeps the stored text.
    void textWithoutByteFormRefused_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("why");
        // The three digits after G001 are 300, above 255. The cell takes the code as typed; the
        // refusal comes with the button.
        QTest::newRow("address, Save New") << 0 << "G00130003" << "btnSaveNewFormula" << "G00130003=S0020010100"
                                           << "the address of item G00130003 is above 255";
        // The quantity 300 turns S00100103 into S00130003, where the same three digits now count
        // as a quantity.
        QTest::newRow("quantity, Save") << 1 << "300" << "btnSaveFormula" << "S00130003=S0020010100"
                                        << "the quantity of item S00130003 is above 255";
    }
    void textWithoutByteFormRefused()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QString, text);
        QFETCH(QString, why);
        const int vela = FixtureProject::VelaId;
        makePage(vela);
        clickListRow(0);
        typeCell(conditions(), 0, column, typed);
        click(button.toLatin1().constData());
        QCOMPARE(m_driver->boxes().size(), 1);
        QCOMPARE(m_driver->boxes().at(0).text,
                 QString("The formula %1 is not saved: the panel cannot hold it whole, as %2.").arg(text, why));
        QCOMPARE(m_driver->boxes().at(0).icon, int(QMessageBox::Warning));
        QCOMPARE(storedFormulas(vela), QStringList{"1:S00100103=S0020010100"});
        QCOMPARE(columnTexts(list()->model(), 0), QStringList{"S00100103=S0020010100"});
    }

    void seventeenRows()
    {
        makePage(FixtureProject::VelaId);
        // Both tables begin with one row. Even passes add an effect, eight in all, and odd ones a
        // condition, seven, so 2 + 15 = 17.
        for (int i = 0; i < 15; ++i)
            click(i % 2 ? "btnInsertCondition" : "btnInsertEffect");
        QCOMPARE(conditions()->rowCount() + effects()->rowCount(), 17);
        QVERIFY(m_driver->boxes().isEmpty());
        // The limit counts both tables together: the conditions alone hold only 8 rows.
        click("btnInsertCondition");
        QCOMPARE(m_driver->boxes().value(0).title, QStringLiteral("Note"));
        QCOMPARE(m_driver->boxes().value(0).text, QStringLiteral("Formula Dev can not exceed 17!"));
        QCOMPARE(m_driver->boxes().value(0).icon, int(QMessageBox::Warning));
        QCOMPARE(conditions()->rowCount() + effects()->rowCount(), 17);
    }

    // "=x" is offered on the Lumo8 panel only, after any number of reloads.
    void actionModes()
    {
        makePage(FixtureProject::Lumo8Id);
        // A refresh that added the modes without clearing the box would show here as =, =x, =, =x.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(comboTexts(child<QComboBox>("cmbBoxAction")), (QStringList{"=", "=x"}));
            emit m_manager->sigRefreshUI();
        }
        m_page->formula2UIElements("00701202=x0070120310");
        QCOMPARE(child<QComboBox>("cmbBoxAction")->currentText(), QStringLiteral("=x"));
        QCOMPARE(tableRows(effects()), QStringList{"00701203|0|10"});
    }

    // Stored numbers with gaps are all listed in number order and kept (from
    // 1) by the next save.
    void gapsKept()
    {
        makePage(FixtureProject::VelaId);
        // 5 goes in before 2, so the order in the list cannot come from the order of insertion.
        for (int id : {5, 2}) {
            QVERIFY(TempProject::exec("INSERT INTO FormulaEx (ControllerId, FormulaId, Content) VALUES (?,?,?)",
                                      {FixtureProject::VelaId, id, QStringLiteral("G%1=G1").arg(id)}));
        }
        // The rows were inserted without the page knowing; a new manager and page read them.
        makePage(FixtureProject::VelaId);
        QCOMPARE(columnTexts(list()->model(), 0), (QStringList{"S00100103=S0020010100", "G2=G1", "G5=G1"}));
        // Saving numbers all four from 1, so 2 keeps its number, 5 becomes 3 and the new one gets
        // 4. The new text is the first formula's, as loading put that in the tables.
        click("btnSaveNewFormula");
        QCOMPARE(storedFormulas(FixtureProject::VelaId),
                 (QStringList{"1:S00100103=S0020010100", "2:G2=G1", "3:G5=G1", "4:S00100103=S0020010100"}));

        // A store the database refuses keeps the stored formulas.
        QVERIFY(TempProject::exec("CREATE TRIGGER refuse BEFORE INSERT ON FormulaEx "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        // Delete has to write the remaining formulas again, and the trigger turns each insert
        // down. The database, the list and the manager must all still have four, so neither screen
        // nor memory runs ahead of what is stored.
        clickListRow(1);
        click("btnDelFormula");
        QVERIFY(ModalDriver::waitFor([&] { return !m_driver->boxes().isEmpty(); }));
        QCOMPARE(m_driver->boxes().value(0).title, QStringLiteral("Error"));
        QVERIFY2(m_driver->boxes().value(0).text.contains("refused"), qPrintable(m_driver->boxes().value(0).text));
        QCOMPARE(storedFormulas(FixtureProject::VelaId).size(), 4);
        QCOMPARE(list()->rowCount(), 4);
        QCOMPARE(m_manager->m_mapData.size(), 4);
        QVERIFY(TempProject::exec("DROP TRIGGER refuse"));
    }

    void composeCode_data()
    {
        QTest::addColumn<int>("panelType");
        QTest::addColumn<bool>("fuzzy");
        QTest::addColumn<bool>("picked");
        QTest::addColumn<QString>("deviceNumber");
        QTest::addColumn<QString>("deviceType");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<bool>("patternPage");
        QTest::addColumn<int>("patternType");
        QTest::addColumn<QString>("code");
        // A device code on panel type 22 is G, the six-digit number and the type: G 002005 03.
        QTest::newRow("22 device") << 22 << false << true << "002005" << "03" << "" << false << 0 << "G00200503";
        // A zone code is S, the last three digits of the zone, 001 and the type: S 002 001 16.
        QTest::newRow("22 zone") << 22 << true << false << "" << "" << "001002" << false << 16 << "S00200116";
        QTest::newRow("22 any zone") << 22 << true << false << "" << "" << "***" << false << 16 << "S***00116";
        // Type 160 puts no letter in front, and an open pattern page has no effect on a picked
        // device.
        QTest::newRow("160 device") << 160 << false << true << "007012" << "02" << "" << true << 0 << "00701202";
        // The six pattern characters come first, then 001 and the type: 12*4*6 001 05.
        QTest::newRow("160 pattern") << 160 << true << false << "" << "" << "" << true << 5 << "12*4*600105";
        QTest::newRow("none selected") << 22 << false << false << "" << "" << "" << false << 0 << "";
        // Fuzzy alone is not enough: with type 241, no zone and no pattern page the code stays
        // empty.
        QTest::newRow("241 pattern") << 241 << true << false << "" << "" << "" << false << 3 << "";
    }
    void composeCode()
    {
        FormItem::Choice c;
        QFETCH(int, panelType);
        c.panelType = panelType;
        QFETCH(bool, fuzzy);
        c.fuzzy = fuzzy;
        QFETCH(bool, picked);
        c.devicePicked = picked;
        QFETCH(QString, deviceNumber);
        c.deviceNumber = deviceNumber;
        QFETCH(QString, deviceType);
        c.deviceType = deviceType;
        QFETCH(QString, zone);
        c.zone = zone;
        QFETCH(bool, patternPage);
        c.patternPage = patternPage;
        QFETCH(int, patternType);
        c.patternDevType = patternType;
        c.patterns = QStringList{"1", "2", "*", "4", "*", "6"};
        QFETCH(QString, code);
        QCOMPARE(FormItem::composeCode(c), code);
    }

    // The VelaN picker offers the zones a VelaN panel holds, and no device
    // on a zone past them: a code naming such a zone would reach the panel
    // as another zone.
    void velaNPickerOffersItsZones()
    {
        // Made here and not left to makePage, so that one device sits on zone 000061 before the
        // manager and the page load anything.
        m_project.reset(new FixtureProject);
        QVERIFY(m_project->isValid());
        QVERIFY(TempProject::exec("update DeviceInfo set ZoneNo = '000061' where ControllerID = 2 and LoopId = 1 "
                                  "and type = 0 and DevOneCode = 1"));
        makePage(FixtureProject::VelaId);
        auto* delegate = qobject_cast<formulaDelegate*>(effects()->itemDelegateForColumn(0));
        QVERIFY(delegate && delegate->picker());
        FormItem* item = delegate->picker();
        for (const char* name : {"cmbBoxZone", "cmbFuzzyZone"}) {
            const QStringList zones = comboTexts(item->findChild<QComboBox*>(name));
            // 60 zones and one further entry; the last being 000060 shows that zone 61 is not
            // offered.
            QCOMPARE(zones.size(), 61);
            QVERIFY2(zones.last().startsWith("000060-"), qPrintable(zones.last()));
        }
        // The device moved to zone 000061 is missing from the count.
        QCOMPARE(item->findChild<QTableWidget*>("tableWidget")->rowCount(), 241);
    }

    // The picker of the Lumo8 panel: loops by the panel's slots, filters
    // that narrow the list, and a pick through the cell that resets the
    // quantity and the delay.
    void picker()
    {
        makePage(FixtureProject::Lumo8Id);
        auto* delegate = qobject_cast<formulaDelegate*>(effects()->itemDelegateForColumn(0));
        QVERIFY(delegate && delegate->picker());
        FormItem* item = delegate->picker();
        auto* loops = item->findChild<QComboBox*>("cmbBoxLoop");
        auto* zones = item->findChild<QComboBox*>("cmbBoxZone");
        auto* devices = item->findChild<QTableWidget*>("tableWidget");
        QCOMPARE(comboTexts(loops), (QStringList{"000-All Loop", "001-Loop 001", "012-Loop 012"}));
        // 484 is 242 for each of the two loops, as choosing loop 012 shows.
        QCOMPARE(devices->rowCount(), 484);
        loops->setCurrentIndex(2);
        QCOMPARE(devices->rowCount(), 242);
        zones->setCurrentIndex(zones->findData(QStringLiteral("000002")));
        QCOMPARE(devices->rowCount(), 1);
        QCOMPARE(rowTexts(devices, 0), (QStringList{"002003", "003", "12", "002", "03", "Store"}));
        // The pick is made while the picker is closed; the handler below has only to press OK.
        devices->selectRow(0);
        QCOMPARE(comboTexts(item->findChild<QComboBox*>("cmbFuzzy1")).size(), 11);

        // Set to values other than the defaults, so that the reset by the pick can be seen.
        typeCell(effects(), 0, 1, "5");
        typeCell(effects(), 0, 2, "30");
        effects()->setCurrentCell(0, 0);
        effects()->editItem(effects()->item(0, 0));
        auto* edit = qobject_cast<QLineEdit*>(effects()->indexWidget(effects()->model()->index(0, 0)));
        QVERIFY(edit);
        m_driver->handleModal([](QWidget* w) {
            QVERIFY(qobject_cast<FormItem*>(w));
            QTest::mouseClick(w->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        });
        QTest::mouseDClick(edit, Qt::LeftButton);
        // The number 002003 and the type 03 make the code; the quantity 5 and the delay 30 are
        // back to 0 and 00.
        QTRY_COMPARE(tableRows(effects()), QStringList{"00200303|0|00"});
        QCOMPARE(item->text(), QStringLiteral("00200303"));
    }
};

QTEST_MAIN(tst_FormFormula)
#include "tst_FormFormula.moc"
