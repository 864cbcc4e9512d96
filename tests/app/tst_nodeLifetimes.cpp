#include "AnsweringLink.h"
#include "FixtureProject.h"
#include "FormulaGrid.h"
#include "LiveObjects.h"
#include "ModalDriver.h"
#include "TableDriver.h"
#include "TableWindow.h"
#include "TestSupport.h"
#include "TreeItems.h"

#include "COM/AppDir.h"
#include "COM/CGlobal.h"
#include "UI/Model/devModel.h"
#include "UI/Model/zoneModel.h"
#include "UI/QWidgetLoopAdd.h"
#include "UI/formula/CElementContainer.h"
#include "UI/formula/QWidgetCopyFormula.h"
#include "UI/formula/QWidgetDefineElement.h"
#include "UI/formula/QWidgetFormula.h"
#include "UI/formula/QWidgetQueryFormula.h"
#include "UI/formulaEx/FormFormula.h"
#include "UI/formulaEx/FormItem.h"
#include "UI/zcb_VelaN/QWidgetHandKeyDefine_VelaN.h"
#include "treeWidget.h"

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QLabel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPixmapCache>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

namespace {

const char* const kNew = "\tNew project";
const char* const kOpen = "\tOpen project";
const char* const kClose = "\tClose project";

// One node of every table kind of the fixture.
const QList<QStringList> kTableNodes = {
    {},                            // the project's controllers
    {"1-Main"},                    // a controller's cards and key panel counts
    {"1-Main", "Loop"},            // the card slots of a network panel
    {"2-Vela", "Loop"},            // of a serial panel
    {"1-Main", "Loop", "Loop1"},   // devices
    {"10-Lumo8", "Loop", "Loop12"},
    {"1-Main", "ZCP"},             // key panel counts
    {"2-Vela", "ZCP"},
    {"1-Main", "Repeater"},
    {"2-Vela", "Repeater"},
    {"Zone"},
};

// Every node shown by a page in the editor area.
const QList<QStringList> kEditorNodes = {
    {"1-Main", "ZCP", "ZCP1"},  {"2-Vela", "ZCP", "ZCP1"}, {"1-Main", "Net Group"}, {"1-Main", "Log"},
    {"1-Main", "C&E"},          {"2-Vela", "C&E"},         {"10-Lumo8", "Loop"},    {"4-Remote", "Net Group"},
};

struct ViewObjects
{
    int models = 0;
    int selectionModels = 0;
    int delegates = 0;
    bool operator==(const ViewObjects& o) const
    {
        return models == o.models && selectionModels == o.selectionModels && delegates == o.delegates;
    }
};

char* toString(const ViewObjects& o)
{
    return QTest::toString(QString("%1 models, %2 selection models, %3 delegates")
                               .arg(o.models)
                               .arg(o.selectionModels)
                               .arg(o.delegates));
}

ViewObjects objectsUnder(QWidget* view)
{
    return {view->findChildren<QAbstractItemModel*>().size(), view->findChildren<QItemSelectionModel*>().size(),
            view->findChildren<QAbstractItemDelegate*>().size()};
}

// The pages under the editor area, the ones waiting for deletion included.
int pagesIn(QWidget* area)
{
    return area->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size();
}

// The growth allowed over a stretch of work after the warm-up: a leak of
// what a click makes (a model, its selection models and delegates over a
// loop of 242 devices) passes it within a few dozen clicks.
const qint64 kHeapSlack = 3 * 1024 * 1024;

void command(TableWindow& w, ModalDriver& driver, const char* entry)
{
    driver.chooseMenu(entry);
    QTest::mouseClick(w.button("btnPrj"), Qt::LeftButton);
    settleEvents();
}

QStringList loopsOf(treeWidget* tree, const QString& controller)
{
    return childCaptions(itemAt(tree, {controller, "Loop"}));
}

// The page a node shows, once the layout has put it there.
template <class Page> Page* shownPage(QWidget* area)
{
    for (Page* page : area->findChildren<Page*>())
        if (page->isVisible())
            return page;
    return nullptr;
}

QStringList columnTexts(const QTableWidget* table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << (table->item(row, column) ? table->item(row, column)->text() : QString());
    return texts;
}

QStringList sorted(QStringList texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

void clickRow(QTableWidget* table, int row, int column)
{
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualItemRect(table->item(row, column)).center());
}

void clickChild(QWidget* parent, const char* name)
{
    auto* button = parent->findChild<QAbstractButton*>(name);
    QVERIFY2(button && button->isVisible() && button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Copy of the graphic page's first formula through its pop-up, one copy
// with the zones kept: the copy's matrix is the first one's.
void copyFirstFormula(QWidgetFormula* page, QStringList* stored)
{
    auto* list = page->findChild<QTableWidget*>("tableWidget");
    clickRow(list, 0, 1);
    clickChild(page, "btn_copy");
    auto* copy = page->findChild<QWidgetCopyFormula*>();
    QVERIFY(copy && copy->isVisible());
    clickChild(copy, "pButton_cloneOk");
    *stored << stored->first();
}

// Find (the fixture's alarm formulas all name zone 1's detectors), the first
// found opened with its cause's editor and cancelled, then deleted.
void findAndDeleteFormula(QWidgetFormula* page, ModalDriver& driver, QStringList* stored)
{
    auto* list = page->findChild<QTableWidget*>("tableWidget");
    clickChild(page, "btn_query");
    auto* query = page->findChild<QWidgetQueryFormula*>();
    QVERIFY(query && query->isVisible());
    auto* types = query->findChild<QComboBox*>("comboBox_devType");
    types->setCurrentIndex(types->findData(1));
    auto* zones = query->findChild<QComboBox*>("comboBox_zoneNum");
    zones->setCurrentIndex(zones->findText("000001"));
    QCOMPARE(zones->currentText(), QString("000001"));
    QVERIFY(!query->findChild<QComboBox*>("comboBox_devNum")->currentText().isEmpty());
    clickChild(query, "pButton_ok");
    QCOMPARE(list->rowCount(), stored->size());

    const QPoint at = list->visualItemRect(list->item(0, 1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(page->findChild<QStackedWidget*>("stackedWidget")->currentIndex(), 1);
    auto* grid = page->findChild<CElementContainer*>();
    QVERIFY(grid && grid->m_linkageFormula && !grid->m_linkageFormula->listInItems.isEmpty());
    FormulaGrid::select(page, grid->m_linkageFormula->listInItems.first().first());
    clickChild(page, "btn_editItem");
    auto* element = page->findChild<QWidgetDefineElement*>();
    QVERIFY(element && element->isVisible());
    clickChild(element, "pButton_cancel");
    clickChild(page, "btn_cancel");

    clickRow(list, 0, 1);
    driver.answerBox(QMessageBox::Yes);
    clickChild(page, "btn_dele");
    QCOMPARE(driver.pending(), 0);
    stored->removeFirst();
}

// The serial editor's first formula with its first cause picked anew from
// the device list (the `nth` device), stored as a new formula.
void pickAndSaveNew(FormFormula* page, ModalDriver& driver, int nth, QStringList* stored)
{
    auto* list = page->findChild<QTableWidget*>("tableWidget");
    clickRow(list, 0, 0);
    auto* conditions = page->findChild<QTableWidget*>("tableWidgetCondition");
    QVERIFY(conditions->rowCount() > 0);
    // The window the user works in is the active one again after the
    // previous picker closed.
    page->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page->window()));
    conditions->setFocus();
    conditions->setCurrentCell(0, 0);
    conditions->editItem(conditions->item(0, 0));
    auto* edit = qobject_cast<QLineEdit*>(conditions->indexWidget(conditions->model()->index(0, 0)));
    QVERIFY(edit);
    QString picked;
    driver.handleModal([&picked, nth](QWidget* modal) {
        auto* picker = qobject_cast<FormItem*>(modal);
        auto* devices = modal->findChild<QTableWidget*>("tableWidget");
        if (!picker || devices->rowCount() == 0) {
            modal->close();
            return;
        }
        devices->selectRow(nth % devices->rowCount());
        QTest::mouseClick(picker->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        picked = picker->text();
    });
    QTest::mouseDClick(edit, Qt::LeftButton);
    QTRY_VERIFY(!picked.isEmpty());
    QTRY_COMPARE(conditions->item(0, 0)->text(), picked);
    clickChild(page, "btnSaveNewFormula");
    const QStringList texts = columnTexts(list, 0);
    QCOMPARE(texts.size(), stored->size() + 1);
    QVERIFY2(texts.last().startsWith(picked), qPrintable(texts.last()));
    *stored << texts.last();
}

void deleteLastFormula(FormFormula* page, QStringList* stored)
{
    auto* list = page->findChild<QTableWidget*>("tableWidget");
    clickRow(list, list->rowCount() - 1, 0);
    clickChild(page, "btnDelFormula");
    stored->removeLast();
}

// Leaves the shown node the way named and lets the events run: another node,
// Close and Open of the project, New and Open of it again, or Open of the
// other copy of it (`onOther` says which copy is open).
void leaveNode(TableWindow& w, ModalDriver& driver, const QString& how, const QString& prj, const QString& otherPrj,
               bool* onOther)
{
    if (how == "node") {
        QVERIFY(w.open({"1-Main", "Repeater"}));
        return;
    }
    if (how == "close and open") {
        command(w, driver, kClose);
    } else if (how == "new and open") {
        static int made = 0;
        driver.fillDialog({{"lineEdit", QString("Site N%1").arg(++made)}}, "OK");
        command(w, driver, kNew);
        QCOMPARE(w.tree->topLevelItem(0)->text(0), QString("Site N%1").arg(made));
    } else {
        *onOther = !*onOther;
    }
    driver.answerFile(*onOther ? otherPrj : prj);
    command(w, driver, kOpen);
}

} // namespace

// What the window makes for a node lives as long as the node is shown: a
// model, its selection models, its delegates and a page are freed when the
// node is left, and no page outliving its node touches the node's managers.
class tst_nodeLifetimes : public QObject
{
    Q_OBJECT
private slots:
    void init() { CGlobal::instance()->setNetMode(false); }

    void tableClicksKeepTheirObjectsAndMemory()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        TableWindow w;
        const auto round = [&w] {
            for (const QStringList& path : kTableNodes)
                QVERIFY2(w.open(path), qPrintable(path.join('/')));
        };
        for (int i = 0; i < 3; ++i)
            round();
        const ViewObjects warm = objectsUnder(w.view);
        const qint64 heap = heapInUse();
        for (int i = 0; i < 25; ++i)
            round();
        // The last node shown: one model, and what it had after the warm-up.
        QCOMPARE(w.model()->rowCount(), 100);
        QCOMPARE(objectsUnder(w.view), warm);
        QCOMPARE(warm.models, 1);
        const qint64 growth = heapInUse() - heap;
        QVERIFY2(growth < kHeapSlack, qPrintable(QString("the heap grew %1 kB over 275 clicks").arg(growth / 1024)));

        // A page shown after a table takes the table's objects with it.
        QVERIFY(w.open({"1-Main", "Log"}));
        QCOMPARE(objectsUnder(w.view).models, 0);
    }

    void editorPagesKeepTheirMemory()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        ModalDriver driver;
        TableWindow w;
        const auto round = [&w] {
            for (const QStringList& path : kEditorNodes) {
                QVERIFY2(w.open(path), qPrintable(path.join('/')));
                QCOMPARE(pagesIn(w.area), 1);
            }
        };
        for (int i = 0; i < 3; ++i)
            round();
        // Qt's pixmap cache is left as it is: the pages' drawings are reused.
        const qint64 heap = heapInUse();
        for (int i = 0; i < 20; ++i)
            round();
        const qint64 growth = heapInUse() - heap;
        QVERIFY2(growth < kHeapSlack, qPrintable(QString("the heap grew %1 kB over 160 clicks").arg(growth / 1024)));
        // A table node frees the page.
        QVERIFY(w.open({"1-Main", "Loop", "Loop1"}));
        QCOMPARE(pagesIn(w.area), 0);
        QVERIFY(driver.errors().isEmpty());
    }

    // The key page made again on every visit draws its keys as the first
    // one did: Qt's pixmap cache (left as it is) holds no drawings of it per
    // visit.
    void keyPageVisitsKeepTheirMemory()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        ModalDriver driver;
        TableWindow w;
        const auto visit = [&w] {
            QVERIFY(w.open({"1-Main", "ZCP", "ZCP1"}));
            QVERIFY(w.area->grab().size().isValid()); // painted, as a user sees it
            QVERIFY(w.open({"1-Main", "Repeater"}));
        };
        for (int i = 0; i < 3; ++i)
            visit();
        settleEvents();
        const qint64 heap = heapInUse();
        for (int i = 0; i < 30; ++i)
            visit();
        settleEvents();
        const qint64 growth = heapInUse() - heap;
        QVERIFY2(growth < 1024 * 1024, qPrintable(QString("the heap grew %1 kB over 30 visits").arg(growth / 1024)));
        QVERIFY(driver.errors().isEmpty());
    }

    void projectCyclesKeepTheirMemory()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        ModalDriver driver;
        TableWindow w;
        const QString prj = fixture.folder() + "/" + fixture.name() + ".prj";
        const auto cycle = [&] {
            QVERIFY(w.open({"1-Main", "Loop", "Loop1"}));
            command(w, driver, kClose);
            driver.answerFile(prj);
            command(w, driver, kOpen);
            QCOMPARE(w.tree->topLevelItem(0)->text(0), fixture.name());
        };
        for (int i = 0; i < 2; ++i)
            cycle();
        const ViewObjects warm = objectsUnder(w.view);
        const qint64 heap = heapInUse();
        for (int i = 0; i < 10; ++i)
            cycle();
        QCOMPARE(objectsUnder(w.view), warm);
        const qint64 growth = heapInUse() - heap;
        QVERIFY2(growth < kHeapSlack, qPrintable(QString("the heap grew %1 kB over 10 cycles").arg(growth / 1024)));
        QVERIFY(driver.errors().isEmpty());
    }

    // A value typed into a cell is stored when the user goes to another node
    // with the editor still open; the editor goes with the table.
    void openEditorCommitsOnLeaving()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        ModalDriver driver;
        TableWindow w;
        QVERIFY(w.open({"Zone"}));
        QWidget* editor = doubleClickCell(w.view, 0, zoneModel::ColName);
        QVERIFY(editor);
        auto* combo = qobject_cast<QComboBox*>(editor);
        QLineEdit* line = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(editor);
        QVERIFY(line);
        line->selectAll();
        QTest::keyClicks(line, "Basement");
        const QPointer<QWidget> open(editor);
        QVERIFY(w.open({"1-Main", "Loop", "Loop1"}));
        QVERIFY(!open);
        QVERIFY(w.open({"Zone"}));
        QCOMPARE(w.cell(0, zoneModel::ColName), QString("Basement"));
        QVERIFY(driver.errors().isEmpty());
        QVERIFY(driver.boxes().isEmpty());
    }

    // A page left by any way the user leaves a node is out of reach at once
    // and gone once the events ran; its buttons do nothing meanwhile.
    void pagesOutliveNoNode_data()
    {
        QTest::addColumn<QStringList>("page");
        QTest::addColumn<QString>("leave");
        const QList<QPair<const char*, QStringList>> pages = {
            {"loop widget", {"10-Lumo8", "Loop"}}, {"key panel 241", {"1-Main", "ZCP", "ZCP1"}},
            {"key panel 22", {"2-Vela", "ZCP", "ZCP1"}}, {"group", {"1-Main", "Net Group"}},
            {"log", {"1-Main", "Log"}}, {"formula page", {"1-Main", "C&E"}}, {"formula editor", {"2-Vela", "C&E"}}};
        for (const auto& page : pages) {
            for (const char* leave : {"table", "page", "close", "close and open", "new", "open another"})
                QTest::newRow(qPrintable(QString("%1, %2").arg(page.first, leave))) << page.second << QString(leave);
        }
    }
    void pagesOutliveNoNode()
    {
        QFETCH(QStringList, page);
        QFETCH(QString, leave);
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        const QString other = AppDir::filePath("Projects/Other");
        QVERIFY(copyTree(fixture.folder(), other));
        ModalDriver driver;
        TableWindow w;
        QVERIFY(w.open(page));
        QCOMPARE(pagesIn(w.area), 1);
        const QPointer<QWidget> shown = w.area->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).value(0);
        QVERIFY(shown && shown->isVisible());

        // Left without the event loop running in between: the page waits
        // for its deletion.
        if (leave == "table") {
            clickItem(w.tree, {"1-Main", "Repeater"});
        } else if (leave == "page") {
            clickItem(w.tree, page == kEditorNodes.first() ? kEditorNodes.at(1) : kEditorNodes.first());
        } else if (leave == "close") {
            driver.chooseMenu(kClose);
            QTest::mouseClick(w.button("btnPrj"), Qt::LeftButton);
        } else if (leave == "close and open") {
            driver.chooseMenu(kClose);
            QTest::mouseClick(w.button("btnPrj"), Qt::LeftButton);
            driver.answerFile(fixture.folder() + "/" + fixture.name() + ".prj");
            driver.chooseMenu(kOpen);
            QTest::mouseClick(w.button("btnPrj"), Qt::LeftButton);
        } else if (leave == "new") {
            driver.fillDialog({{"lineEdit", "Site N"}}, "OK");
            driver.chooseMenu(kNew);
            QTest::mouseClick(w.button("btnPrj"), Qt::LeftButton);
        } else {
            driver.answerFile(other + "/" + fixture.name() + ".prj");
            driver.chooseMenu(kOpen);
            QTest::mouseClick(w.button("btnPrj"), Qt::LeftButton);
        }
        if (shown) {
            QVERIFY(!shown->isVisible());
            QVERIFY(!shown->isEnabled());
            // Its buttons (Add, Delete of the loop widget) do nothing.
            for (const char* name : {"pushButton_add", "pushButton_del"}) {
                if (auto* button = shown->findChild<QPushButton*>(name))
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        }
        QCOMPARE(driver.pending(), 0);
        settleEvents();
        QVERIFY(!shown);
        QVERIFY(driver.errors().isEmpty());
        if (page.first() == "10-Lumo8" && (leave.contains("open") || leave == "table" || leave == "page"))
            QCOMPARE(loopsOf(w.tree, "10-Lumo8"), QStringList({"Loop1", "Loop12"}));
    }

    // The loop widget after the project was closed and opened again works
    // on the opened project: Delete answered No keeps the loop, Add stores.
    void loopWidgetAfterCloseAndOpen()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        ModalDriver driver;
        TableWindow w;
        // A device of loop 1 gets a type: removing the loop asks first.
        QVERIFY(w.open({"10-Lumo8", "Loop", "Loop1"}));
        auto* type = qobject_cast<QComboBox*>(doubleClickCell(w.view, 0, devModel::ColDevType));
        QVERIFY(type && type->count() > 2);
        QVERIFY(chooseEntry(type, type->itemText(0)));
        settleEvents();
        QVERIFY(w.open({"10-Lumo8", "Loop"}));
        command(w, driver, kClose);
        driver.answerFile(fixture.folder() + "/" + fixture.name() + ".prj");
        command(w, driver, kOpen);
        QVERIFY(w.open({"10-Lumo8", "Loop"}));
        auto* loops = shownPage<QWidgetLoopAdd>(w.area);
        QVERIFY(loops);
        QCOMPARE(loops->findChild<QComboBox*>("comboBox_loopDel")->currentText(), QString("1"));
        QTest::mouseClick(loops->findChild<QPushButton*>("pushButton_del"), Qt::LeftButton);
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().at(0).button, QString("No"));
        QCOMPARE(loops->findChild<QComboBox*>("comboBox_loopAdd")->currentText(), QString("2"));
        QTest::mouseClick(loops->findChild<QPushButton*>("pushButton_add"), Qt::LeftButton);
        settleEvents();
        QCOMPARE(loopsOf(w.tree, "10-Lumo8"), QStringList({"Loop1", "Loop2", "Loop12"}));
        QVERIFY(driver.errors().isEmpty());
    }

    // The loop widget of a Lumo8 panel, then To Panel of the network
    // panel's repeaters, a device type chosen in the Lumo8 loop table: the
    // widget left behind is gone, its Delete reaches no freed manager.
    void loopWidgetAfterAWalkAndAnEdit()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        ModalDriver driver;
        TableWindow w;
        QList<QSharedPointer<AnsweringLink>> links;
        IOFactory::setCreator([&](int) {
            QSharedPointer<AnsweringLink> link(new AnsweringLink);
            link->engine = w.window.getTransfer().data();
            links << link;
            return link;
        });
        QVERIFY(w.open({"10-Lumo8", "Loop"}));
        const QPointer<QWidgetLoopAdd> loops = shownPage<QWidgetLoopAdd>(w.area);
        QVERIFY(loops);
        QVERIFY(w.open({"1-Main", "Repeater"}));
        driver.fillDialog({}, "OK");
        QTest::mouseClick(w.button("btnDownload"), Qt::LeftButton);
        QVERIFY(!links.isEmpty());
        QVERIFY(w.window.statusBar()->currentMessage().startsWith("To Panel done"));
        QVERIFY(w.open({"10-Lumo8", "Loop", "Loop1"}));
        auto* type = qobject_cast<QComboBox*>(doubleClickCell(w.view, 4, devModel::ColDevType));
        QVERIFY(type && type->count() > 2);
        const QString chosen = type->itemText(0);
        QVERIFY(chooseEntry(type, chosen));
        settleEvents();
        QCOMPARE(w.cell(4, devModel::ColDevType), chosen);
        if (loops)
            QTest::mouseClick(loops->findChild<QPushButton*>("pushButton_del"), Qt::LeftButton);
        settleEvents();
        QVERIFY(!loops);
        QCOMPARE(loopsOf(w.tree, "10-Lumo8"), QStringList({"Loop1", "Loop12"}));
        IOFactory::setCreator({});
        QVERIFY(driver.errors().isEmpty());
    }

    // The pages that act on the project work on the project open now after
    // any way of leaving and coming back between two of their actions: each
    // pair of actions (Add and Delete of the loop widget; OK and Cancel of a
    // key's pop-up, on either key page; Copy, and Find with an element's
    // editor and Delete on the graphic formula page; a device picked and Save
    // New, and Delete on the serial formula editor) has every way of leaving
    // between them once.
    void actionsAcrossLeaving_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("leave");
        for (const char* page : {"loop widget", "key panel", "VelaN key panel", "formula page", "formula editor"}) {
            for (const char* leave : {"node", "close and open", "new and open", "open another"})
                QTest::newRow(qPrintable(QString("%1, %2").arg(page, leave))) << QString(page) << QString(leave);
        }
    }
    void actionsAcrossLeaving()
    {
        QFETCH(QString, page);
        QFETCH(QString, leave);
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        const QString prj = fixture.folder() + "/" + fixture.name() + ".prj";
        const QString other = AppDir::filePath("Projects/Other");
        QVERIFY(copyTree(fixture.folder(), other));
        const QString otherPrj = other + "/" + fixture.name() + ".prj";
        ModalDriver driver;
        TableWindow w;
        bool onOther = false;
        // What each copy holds, as the actions left it.
        QHash<bool, QStringList> loops{{false, {"Loop1", "Loop12"}}, {true, {"Loop1", "Loop12"}}};
        QHash<bool, QString> led{{false, "Undefined"}, {true, "Undefined"}};
        // The formula texts each copy lists.
        QHash<bool, QStringList> formulas;
        int boxes = 0;
        const QHash<QString, QStringList> paths{{"loop widget", {"10-Lumo8", "Loop"}},
                                               {"key panel", {"1-Main", "ZCP", "ZCP1"}},
                                               {"VelaN key panel", {"2-Vela", "ZCP", "ZCP1"}},
                                               {"formula page", {"1-Main", "C&E"}},
                                               {"formula editor", {"2-Vela", "C&E"}}};
        const QStringList path = paths.value(page);
        const auto listed = [&w, &page] {
            if (page == "formula page")
                return sorted(columnTexts(shownPage<QWidgetFormula>(w.area)->findChild<QTableWidget*>("tableWidget"), 1));
            return columnTexts(shownPage<FormFormula>(w.area)->findChild<QTableWidget*>("tableWidget"), 0);
        };
        // Key 3's tile of the VelaN page, as the fixture has it at first.
        const auto velaTile = [&w] {
            QWidget* tile = w.area->findChild<QWidget*>("pbLabelKey_3");
            return tile ? tile->findChild<QPushButton*>("pbLabelKey") : nullptr;
        };
        if (page == "VelaN key panel") {
            QVERIFY(w.open(path));
            QVERIFY(velaTile());
            led[false] = led[true] = velaTile()->text();
        }
        if (page.startsWith("formula")) {
            QVERIFY(w.open(path));
            formulas[false] = formulas[true] = listed();
            QVERIFY(!formulas.value(false).isEmpty());
        }
        // Add, Add, Delete, Delete, Add: every ordered pair once.
        const QList<bool> firstKind{true, true, false, false, true};
        for (int step = 0; step < firstKind.size(); ++step) {
            if (step > 0)
                leaveNode(w, driver, leave, prj, otherPrj, &onOther);
            QVERIFY2(w.open(path), qPrintable(QString("step %1").arg(step)));
            const bool first = firstKind.at(step);
            if (page == "loop widget") {
                auto* widget = shownPage<QWidgetLoopAdd>(w.area);
                QVERIFY(widget);
                QStringList& shown = loops[onOther];
                auto* combo = widget->findChild<QComboBox*>(first ? "comboBox_loopAdd" : "comboBox_loopDel");
                const QString loop = "Loop" + combo->currentText();
                QTest::mouseClick(widget->findChild<QPushButton*>(first ? "pushButton_add" : "pushButton_del"),
                                  Qt::LeftButton);
                settleEvents();
                if (first)
                    shown << loop;
                else
                    shown.removeAll(loop);
                QStringList inTree = loopsOf(w.tree, "10-Lumo8");
                std::sort(shown.begin(), shown.end());
                std::sort(inTree.begin(), inTree.end());
                QCOMPARE(inTree, shown);
            } else if (page == "formula page") {
                auto* formulaPage = shownPage<QWidgetFormula>(w.area);
                QVERIFY(formulaPage);
                QStringList& stored = formulas[onOther];
                QCOMPARE(listed(), sorted(stored));
                if (first) {
                    copyFirstFormula(formulaPage, &stored);
                } else {
                    findAndDeleteFormula(formulaPage, driver, &stored);
                    ++boxes;
                }
                if (QTest::currentTestFailed())
                    return;
                settleEvents();
                QCOMPARE(listed(), sorted(stored));
            } else if (page == "formula editor") {
                auto* editor = shownPage<FormFormula>(w.area);
                QVERIFY(editor);
                QStringList& stored = formulas[onOther];
                QCOMPARE(listed(), stored);
                if (first)
                    pickAndSaveNew(editor, driver, step, &stored);
                else
                    deleteLastFormula(editor, &stored);
                if (QTest::currentTestFailed())
                    return;
                settleEvents();
                QCOMPARE(listed(), stored);
            } else if (page == "VelaN key panel") {
                QPushButton* tile = velaTile();
                QVERIFY(tile && tile->isVisible());
                QCOMPARE(tile->text(), led.value(onOther));
                QTest::mouseClick(tile, Qt::LeftButton);
                auto* popup = w.area->findChild<QWidgetHandKeyDefine_VelaN*>();
                QVERIFY(popup && popup->isVisible());
                if (first) {
                    const QString zone = QString("%1").arg(step + 2, 6, 10, QLatin1Char('0'));
                    popup->findChild<QComboBox*>("comboBox_function")->setCurrentText("Zone Indication");
                    auto* zones = popup->findChild<QComboBox*>("comboBox_zone_zoneNum");
                    zones->setCurrentText(zone);
                    QCOMPARE(zones->currentText(), zone);
                    QTest::mouseClick(popup->findChild<QPushButton*>("btn_ok"), Qt::LeftButton);
                    led[onOther] = "Zone Indication\nZ:" + zone;
                } else {
                    QTest::mouseClick(popup->findChild<QPushButton*>("btn_cancel"), Qt::LeftButton);
                }
                settleEvents();
                QCOMPARE(velaTile()->text(), led.value(onOther));
            } else {
                QWidget* keys = w.area->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).value(0);
                QVERIFY(keys && keys->isVisible());
                auto* label = keys->findChild<QPushButton*>("pbLabelLED_12");
                QCOMPARE(label->text(), led.value(onOther));
                QTest::mouseClick(label, Qt::LeftButton);
                auto* function = keys->findChild<QComboBox*>("comboBox_function");
                QVERIFY(function && function->isVisible());
                if (first) {
                    // OK with zone 2, 3, 4 ... each time: a new value to store.
                    const QString zone = QString("%1").arg(step + 2, 6, 10, QLatin1Char('0'));
                    function->setCurrentIndex(function->findData(HK_ZONE));
                    emit function->activated(function->currentIndex());
                    auto* zones = keys->findChild<QComboBox*>("comboBox_zone_zoneNum");
                    zones->setCurrentIndex(zones->findText(zone));
                    QTest::mouseClick(keys->findChild<QPushButton*>("btn_ok"), Qt::LeftButton);
                    led[onOther] = "ALARM\n" + zone;
                } else {
                    QTest::mouseClick(keys->findChild<QPushButton*>("btn_cancel"), Qt::LeftButton);
                }
                QCOMPARE(label->text(), led.value(onOther));
            }
        }
        // What the last copy shows is what it stores: read again from its file.
        leaveNode(w, driver, "close and open", prj, otherPrj, &onOther);
        QVERIFY(w.open(path));
        if (page == "loop widget") {
            QStringList inTree = loopsOf(w.tree, "10-Lumo8");
            std::sort(inTree.begin(), inTree.end());
            QCOMPARE(inTree, loops.value(onOther));
        } else if (page == "VelaN key panel") {
            QCOMPARE(velaTile()->text(), led.value(onOther));
        } else if (page == "formula page") {
            QCOMPARE(listed(), sorted(formulas.value(onOther)));
        } else if (page == "formula editor") {
            QCOMPARE(listed(), formulas.value(onOther));
        } else {
            QWidget* keys = w.area->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).value(0);
            QCOMPARE(keys->findChild<QPushButton*>("pbLabelLED_12")->text(), led.value(onOther));
        }
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QCOMPARE(driver.boxes().size(), boxes);
    }
};

QTEST_MAIN(tst_nodeLifetimes)
#include "tst_nodeLifetimes.moc"
