// A Lumo8 formula made with the device picker's patterns in the main window
// and sent to the fake Lumo8 panel: the panel stores a formula two characters
// to a byte, so a device condition with one pattern effect (an odd number of
// characters) is refused on Save in words the user can act on, and one
// pattern on each side of "=" is saved and goes to the panel whole.
#include "FakeLumo8Panel.h"
#include "TransferWindow.h"
#include "TreeItems.h"

#include "UI/formulaEx/FormFormula.h"
#include "UI/formulaEx/FormItem.h"
#include "UI/formulaEx/formulaDelegate.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableWidget>
#include <QtTest>

namespace {

// The stored text of the Lumo8 controller's formula 1.
QString lumo8FormulaOne()
{
    QSqlQuery query(QSqlDatabase::database(dbManager::projectConnection()));
    query.prepare("SELECT Content FROM FormulaEx WHERE ControllerId = ? AND FormulaId = 1");
    query.addBindValue(int(FixtureProject::Lumo8Id));
    return query.exec() && query.next() ? query.value(0).toString() : QString("<none>");
}

struct Lumo8FormulaPage
{
    TransferWindow& w;
    FormFormula* page = nullptr;

    QTableWidget* table(const char* name) const { return page->findChild<QTableWidget*>(name); }

    bool open()
    {
        if (!clickItem(w.tree, {"10-Lumo8", "C&E"}))
            return false;
        page = nullptr;
        if (!QTest::qWaitFor([&] { return (page = w.window.findChild<FormFormula*>()) && page->isVisible(); }))
            return false;
        QTableWidget* list = table("tableWidget");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(0, 0)).center());
        return true;
    }

    // Row 0 of `tableName` gets the picker's pattern `pattern` of device
    // type `type`, picked as the user does: a double click in the cell's
    // editor, the pattern chosen, OK.
    bool pickPattern(const char* tableName, const QString& pattern, int type)
    {
        // A box shown before leaves the window to be made active again.
        w.window.activateWindow();
        if (!QTest::qWaitForWindowActive(&w.window))
            return false;
        QTableWidget* t = table(tableName);
        auto* picker = qobject_cast<formulaDelegate*>(t->itemDelegateForColumn(0))->picker();
        picker->findChild<QRadioButton*>("radioBtnFuzzy")->click();
        const char* names[] = {"cmbFuzzy1", "cmbFuzzy2", "cmbFuzzy3", "cmbFuzzy4", "cmbFuzzy5", "cmbFuzzy6"};
        for (int i = 0; i < 6; ++i) {
            auto* combo = picker->findChild<QComboBox*>(names[i]);
            combo->setCurrentIndex(combo->findText(pattern.mid(i, 1)));
        }
        auto* types = picker->findChild<QComboBox*>("cmbFuzzyDevType2");
        types->setCurrentIndex(types->findData(type));
        t->setFocus();
        t->setCurrentCell(0, 0);
        t->editItem(t->item(0, 0));
        auto* edit = qobject_cast<QLineEdit*>(t->indexWidget(t->model()->index(0, 0)));
        if (!edit)
            return false;
        w.driver.handleModal([](QWidget* dialog) {
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        });
        QTest::mouseDClick(edit, Qt::LeftButton);
        const QString code = pattern + "001" + QString("%1").arg(type, 2, 10, QLatin1Char('0'));
        return QTest::qWaitFor([&] { return t->item(0, 0) && t->item(0, 0)->text() == code; });
    }

    // Types `text` into the cell through its editor.
    void type(const char* tableName, int column, const QString& text)
    {
        QTableWidget* t = table(tableName);
        t->setCurrentCell(0, column);
        t->editItem(t->item(0, column));
        auto* edit = qobject_cast<QLineEdit*>(t->indexWidget(t->model()->index(0, column)));
        QVERIFY(edit);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Enter);
        QCoreApplication::processEvents();
        QCOMPARE(t->item(0, column)->text(), text);
    }

    void save() { QTest::mouseClick(page->findChild<QPushButton*>("btnSaveFormula"), Qt::LeftButton); }
};

} // namespace

class tst_lumo8PatternFormula : public QObject
{
    Q_OBJECT
private slots:
    void patternsOnBothSidesGoWhole()
    {
        FakeLumo8Panel panel(FixtureProject::Lumo8Id);
        QVERIFY(panel.isValid());
        TransferWindow w;
        QVERIFY(w.fixture.isValid());
        Lumo8FormulaPage f{w};
        QVERIFY(f.open());
        const QString before = lumo8FormulaOne();
        QCOMPARE(before, QString("S0010010=S0020010"));

        // The fixture's device condition and one pattern effect with a delay.
        QVERIFY(f.pickPattern("tableWidgetEffect", "123*56", 2));
        f.type("tableWidgetEffect", 2, "05");
        f.save();
        QCOMPARE(w.driver.boxTexts(),
                 QStringList{"Note: The formula S0010010=123*560010205 is not saved: the panel cannot hold it whole, "
                             "as the panel stores a formula two characters to a byte (a sign such as \"=\" a byte of "
                             "its own) and this one has 21 characters besides the \"=\", an odd number: its last one "
                             "would be lost; one with an even number goes whole, such as one pattern on each side "
                             "of \"=\"."});
        QCOMPARE(lumo8FormulaOne(), before);
        w.driver.clear();

        // A pattern condition too: saved, and sent to the panel whole.
        QVERIFY(f.pickPattern("tableWidgetCondition", "654*21", 3));
        f.save();
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxTexts().join('\n')));
        QCOMPARE(lumo8FormulaOne(), QString("654*2100103=123*560010205"));

        w.press("btnDownload", {{"comboBox", panel.portName()}});
        QVERIFY2(w.driver.boxes().isEmpty(), qPrintable(w.driver.boxTexts().join('\n')));
        QVERIFY2(w.window.statusBar()->currentMessage().startsWith("To Panel done: C&E sent ("),
                 qPrintable(w.window.statusBar()->currentMessage()));
        const FakeLumo8Panel::Formula whole{FakeLumo8Panel::hexData("654A2100103eb123A560010205")};
        QVERIFY(panel.formulas().contains(whole));
    }
};

QTEST_MAIN(tst_lumo8PatternFormula)
#include "tst_lumo8PatternFormula.moc"
