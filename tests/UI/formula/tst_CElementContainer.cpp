/*
 * Works the formula grid as a user would, with drops, clicks and deletions, and compares both the
 * formula data and the drawn items. For each case makePage builds a page with a cause palette, the
 * grid and an effect palette, and show gives the grid a formula and redraws it. Cells are 96 units
 * square: causes fill rows from the left, the relation cell stands behind the longest row, and
 * effects go down the column to its right. Requests to edit an element are collected in m_edits.
 * The fixture project is made once and shared, while the page is destroyed after each case.
 */
#include "Screenshot.h"
#include "FixtureProject.h"
#include "FormulaFixtures.h"
#include "ModalDriver.h"

#include "Manager/devManager.h"
#include "UI/formula/CBlankGraphicsItem.h"
#include "UI/formula/CElementContainer.h"
#include "UI/formula/CElementGraphicsItem.h"
#include "UI/formula/CElementPalette.h"
#include "UI/formula/CElementScene.h"
#include "UI/formula/CElementTreeWidget.h"
#include "UI/formula/CLineGraphicsItem.h"
#include "UI/formula/CRelationGraphicsItem.h"
#include "UI/formula/QWidgetSetCanRestore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QDataStream>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using FormulaFixtures::item;

namespace {

// The mark bOut is what makes an element an effect; item alone gives one that the tests use as a
// cause.
FEPtr effect(int devType, int state = 7)
{
    FEPtr e = item(devType, state, "000001", "001");
    e->bOut = true;
    return e;
}

// The outer list holds the rows of the grid and each inner list the causes of one row. Fields not
// set here keep their defaults.
FormulaPtr formula(FormulaType type, const QList<QList<FEPtr>>& rows, const QList<FEPtr>& effects = {})
{
    FormulaPtr f(new Formula);
    f->type = type;
    f->listInItems = rows;
    f->listOutItems = effects;
    return f;
}

// Makes new elements on each call, so two rows built this way share none and can be told apart by
// pointer.
QList<FEPtr> causes(int count, int devType = 3)
{
    QList<FEPtr> row;
    for (int i = 0; i < count; ++i)
        row << item(devType, 1, "000001", QString::number(i + 1));
    return row;
}

template <typename T>
QList<T*> itemsOf(QGraphicsScene* scene)
{
    QList<T*> list;
    // Ascending order goes from the bottom of the stack to the top. The cast drops the items of
    // other kinds, so the list keeps that order for one kind.
    for (QGraphicsItem* i : scene->items(Qt::AscendingOrder))
        if (T* t = dynamic_cast<T*>(i))
            list << t;
    return list;
}

QList<QPointF> positions(const QList<QGraphicsItem*>& items)
{
    QList<QPointF> list;
    for (QGraphicsItem* i : items)
        list << i->pos();
    // Sorted from top to bottom and then from left to right, so the comparison does not depend on
    // the order in which the items were added.
    std::sort(list.begin(), list.end(), [](const QPointF& a, const QPointF& b) {
        return a.y() < b.y() || (a.y() == b.y() && a.x() < b.x());
    });
    return list;
}

template <typename T>
QList<QPointF> positionsOf(QGraphicsScene* scene)
{
    QList<QGraphicsItem*> items;
    for (T* t : itemsOf<T>(scene))
        items << t;
    return positions(items);
}

// Cell centres (row, col) in scene coordinates.
QPointF cell(int row, int col)
{
    // The column gives x and the row gives y, so cell(1, 2) is the point (240, 144).
    return QPointF(col * 96 + 48, row * 96 + 48);
}

} // namespace

class tst_CElementContainer : public QObject
{
    Q_OBJECT
    std::unique_ptr<FixtureProject> m_project;
    // Parent of the palettes, the grid and the scene. The plain pointers below are therefore valid
    // until cleanup or the next makePage.
    std::unique_ptr<QWidget> m_page;
    CElementTreeWidget* m_in = nullptr;
    CElementTreeWidget* m_out = nullptr;
    CElementContainer* m_grid = nullptr;
    // The element to be edited and the flag sent with it, in the order of the signals.
    QList<QPair<FEPtr, bool>> m_edits;

    // The page's arrangement: cause palette, grid of a fixed size, effect palette.
    void makePage(unsigned char formulaType, const QSize& gridSize = QSize(700, 500))
    {
        // Destroys a page left from an earlier call before the pointers are set anew.
        m_page.reset(new QWidget);
        auto* layout = new QHBoxLayout(m_page.get());
        m_in = new CElementTreeWidget(m_page.get());
        m_out = new CElementTreeWidget(m_page.get());
        m_grid = new CElementContainer(m_page.get());
        // The size is fixed because the scene rectangle checked in layout depends on the view's
        // size.
        m_grid->setFixedSize(gridSize);
        m_grid->setPanelId(3);
        m_grid->setScene(new CElementScene(m_page.get()));
        layout->addWidget(m_in);
        layout->addWidget(m_grid);
        layout->addWidget(m_out);
        // Each palette gets a single top-level group, and paletteItem searches only in that one.
        QTreeWidgetItem* inGroup = new QTreeWidgetItem(m_in, QStringList("Cause Item"));
        QTreeWidgetItem* outGroup = new QTreeWidgetItem(m_out, QStringList("Effect Item"));
        inGroup->setData(0, Qt::UserRole, 0);
        outGroup->setData(0, Qt::UserRole, 0);
        // The formula type decides which kinds are offered, so a test has to name it here as well
        // as in the formula it shows.
        CElementPalette::onLoadDevItem(inGroup, outGroup, formulaType);
        for (CElementTreeWidget* palette : {m_in, m_out}) {
            palette->setHeaderHidden(true);
            palette->setIndentation(0);
            palette->setIconSize(QSize(32, 32));
            palette->setFixedWidth(150);
            palette->setStyleSheet("QTreeWidget::item{height:50px}");
            palette->expandAll();
        }
        m_edits.clear();
        connect(m_grid, &CElementContainer::elementEdit, this,
                [this](FEPtr e, bool isNew) { m_edits << qMakePair(e, isNew); });
        m_page->show();
        // Mouse positions are mapped through the view, which needs its final layout first.
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    // Setting the formula and rebuilding the scene are separate steps, and the checks on drawn
    // items need both.
    void show(FormulaPtr f)
    {
        m_grid->setFormula(f);
        m_grid->refreshScene();
    }

    QTreeWidgetItem* paletteItem(CElementTreeWidget* palette, int kind) const
    {
        QTreeWidgetItem* group = palette->topLevelItem(0);
        // The kind is kept as user data of column 1. A kind the palette does not offer gives a
        // null pointer, which drop turns into a refusal.
        for (int i = 0; i < group->childCount(); ++i)
            if (group->child(i)->data(1, Qt::UserRole).toInt() == kind)
                return group->child(i);
        return nullptr;
    }

    // Drops a palette item at a scene point, as the drag would; true when taken.
    bool dropMime(QMimeData* data, const QPointF& scenePoint)
    {
        // Events carry viewport positions, so the scene point is mapped first; it holds for a
        // scrolled view too.
        const QPoint at = m_grid->mapFromScene(scenePoint);
        QDropEvent event(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        // Starts out as refused, so that the answer at the end comes from the grid alone.
        event.ignore();
        // Qt hands a drop to the widget that took the drag's entry.
        QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_grid->viewport(), &enter);
        QApplication::sendEvent(m_grid->viewport(), &event);
        // The events do not own the data, so it is freed here. A caller hands it over and must not
        // use it afterwards.
        delete data;
        return event.isAccepted();
    }
    // Side 1 stands for the cause palette and any other value for the effect palette.
    bool drop(int side, int kind, const QPointF& scenePoint)
    {
        CElementTreeWidget* palette = side == 1 ? m_in : m_out;
        QTreeWidgetItem* source = paletteItem(palette, kind);
        if (!source)
            return false;
        return dropMime(palette->mimeDataFor(source), scenePoint);
    }
    bool dropCause(int kind, const QPointF& at = cell(0, 0)) { return drop(1, kind, at); }
    // Aims one cell to the right of the relation, in the column where the effects stand.
    bool dropEffect(int kind) { return drop(2, kind, relationPos() + QPointF(96, 0)); }

    // The left half of the relation cell: the end of row 0.
    QPointF rowEnd() const { return relationPos() - QPointF(10, 0); }

    QPointF relationPos() const
    {
        // An empty grid has no relation cell; the origin then serves as the starting point.
        return m_grid->m_giRelation ? m_grid->m_giRelation->pos() : QPointF(0, 0);
    }

    void clickRelation()
    {
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          m_grid->mapFromScene(relationPos()));
    }

    // Looks the control up by its object name in the pop-up. The pop-up must exist, so
    // clickRelation comes first.
    template <typename T>
    T* popupChild(const char* name) const
    {
        return m_grid->m_pWidgetSetCanRestore->findChild<T*>(QString::fromLatin1(name));
    }

    void pressOk() { QTest::mouseClick(popupChild<QPushButton>("pButton_ok"), Qt::LeftButton); }

private slots:
    // Creating the project is done once; devices a test saves into it stay there for the tests
    // after it.
    void initTestCase()
    {
        m_project.reset(new FixtureProject);
        QVERIFY(m_project->isValid());
    }
    // Takes the grid, the scene and an open pop-up with it.
    void cleanup() { m_page.reset(); }
    void cleanupTestCase() { m_project.reset(); }

    // Rows of 3, 1 and 2 causes and two effects in a narrow view.
    void layout()
    {
        makePage(1, QSize(500, 400));
        show(formula(FormulaType_Alarm, {causes(3), causes(1), causes(2)}, {effect(10), effect(94)}));
        QGraphicsScene* scene = m_grid->scene();

        QCOMPARE(m_grid->maxColNum, 3.0);
        QCOMPARE(m_grid->maxRowNum, 3.0);
        // Six causes and two effects; blanks, lines and the relation cell do not count.
        QCOMPARE(m_grid->m_iItemCount, 8);
        // Short rows are filled up to the longest one: a 3 by 3 field with 6 causes leaves 3
        // blanks, one in row 1 and two in row 2 with the columns counted from 0.
        QCOMPARE(positionsOf<CBlankGraphicsItem>(scene), QList<QPointF>({cell(1, 1), cell(1, 2), cell(2, 2)}));
        QCOMPARE(relationPos(), cell(0, 3));
        // The relation has lines downwards on both sides, since more cause rows and a second
        // effect lie below it.
        QVERIFY(m_grid->m_giRelation->m_bLeftDown);
        QVERIFY(m_grid->m_giRelation->m_bRightDown);

        QList<QPointF> effects;
        for (CElementGraphicsItem* i : itemsOf<CElementGraphicsItem>(scene))
            if (i->m_element->bOut) {
                effects << i->pos();
                // An effect ends the line, so it has one on its left only. A cause passes the line
                // on and has both.
                QVERIFY(i->m_bLeftLine && !i->m_bRightLine);
            } else {
                QVERIFY(i->m_bLeftLine && i->m_bRightLine && !i->m_bShowStatus);
            }
        QCOMPARE(effects, QList<QPointF>({QPointF(4 * 96 + 48, 48), QPointF(4 * 96 + 48, 144)}));

        const QList<CLineGraphicsItem*> lines = itemsOf<CLineGraphicsItem>(scene);
        // Rows 1 and 2 each get a line cell below the relation.
        QCOMPARE(lines.size(), 2);
        for (CLineGraphicsItem* line : lines) {
            QCOMPARE(line->x(), cell(0, 3).x());
            // Row 1 leads on to row 2 on the left and up from the second effect on the right. Row
            // 2 is the last cause row and has no effect beside it, so just its upper left line
            // remains.
            const bool row1 = line->y() == cell(1, 3).y();
            QVERIFY(line->m_bLeftUp);
            QCOMPARE(line->m_bLeftDown, row1);
            QCOMPARE(line->m_bRightUp, row1);
            QVERIFY(!line->m_bRightDown);
        }
        // Narrower than the grid: the scene keeps (3 + 2.4) cells and a margin.
        QCOMPARE(scene->sceneRect(), QRectF(-20, -20, 558, 380));

        // Effects without causes draw nothing.
        show(formula(FormulaType_Alarm, {}, {effect(10)}));
        QVERIFY(scene->items().isEmpty());
        // The pointer must be cleared with the scene's items, as relationPos and the click
        // handling would otherwise use a deleted item.
        QVERIFY(!m_grid->m_giRelation);
    }

    void mixFormulaScreenshot()
    {
        makePage(100, QSize(760, 420));
        FEPtr key = item(900, 36, "1", "4");
        FEPtr timer = item(960, 48, "7", "30", "0135", "0");
        FEPtr led = item(901, 1, "1", "2");
        led->bOut = true;
        led->strDelayTime = "1";
        FEPtr sounder = effect(905);
        sounder->strZone0 = "900301";
        sounder->strDelayTime = "10";
        FormulaPtr f = formula(FormulaType_Mix, {{item(5, 1, "000001", "002"), key}, {timer}},
                               {led, sounder, effect(6, 6)});
        // Set before show, so that the first drawing of the relation already has it.
        f->linkType = FormulaLinkType_NAND;
        show(f);
        // In a mixed formula the causes show their state and the effects do not. The Alarm formula
        // in layout shows none at all.
        for (CElementGraphicsItem* i : itemsOf<CElementGraphicsItem>(m_grid->scene()))
            QCOMPARE(i->m_bShowStatus, !i->m_element->bOut);
        QVERIFY(!saveScreenshot(m_page.get(), QStringLiteral("formula_grid_mix")).isEmpty());
    }

    void dropsOnAnEmptyFormula()
    {
        makePage(1);
        show(formula(FormulaType_Alarm, {}));
        QVERIFY(!dropEffect(94));                           // a formula starts with a cause
        QVERIFY(m_grid->m_linkageFormula->listOutItems.isEmpty());
        // Dropped far from the origin, the first cause still becomes row 0, column 0: the grid
        // leaves no gaps.
        QVERIFY(dropCause(3, cell(2, 2)));
        QCOMPARE(m_grid->m_linkageFormula->listInItems.size(), 1);
        QCOMPARE(m_grid->m_iCurRow, 0);
        QCOMPARE(m_grid->m_iCurCol, 0);
        // The new element is selected, so that a following delete or edit applies to it.
        QCOMPARE(m_grid->scene()->selectedItems().size(), 1);

        // Without any formula the drop makes one.
        m_grid->m_linkageFormula.reset();
        QVERIFY(dropCause(91));
        QVERIFY(m_grid->m_linkageFormula);
        QCOMPARE(m_grid->m_linkageFormula->listInItems.value(0).value(0)->nDevType, 91);
    }

    // The points refer to rows of two causes and one. The relation cell then covers x from 192 to
    // 288, with its centre at 240.
    void insertPositions_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        // The border between the first two cells is at x = 96, yet a drop at 100 still goes before
        // the first cause, and one at 120 goes behind it.
        QTest::newRow("x 100 inserts first") << QPointF(100, 48) << 0 << 0;
        QTest::newRow("x 120 inserts second") << QPointF(120, 48) << 0 << 1;
        // Row 1 has one cause, so a drop far to the right is pulled back to column 1, the first
        // free place.
        QTest::newRow("beyond the row's end") << QPointF(200, 130) << 1 << 1;
        QTest::newRow("row 1 before its element") << QPointF(60, 130) << 1 << 0;
        QTest::newRow("row 1 after its element") << QPointF(130, 130) << 1 << 1;
        // Two rows end at y = 192. A drop at 210 opens a third row and starts it at column 0,
        // whatever its x is.
        QTest::newRow("below the last row") << QPointF(100, 210) << 2 << 0;
        // Just left of the centre at 240, the drop still counts for the causes and goes to the end
        // of row 0.
        QTest::newRow("left half of the relation cell") << QPointF(235, 48) << 0 << 2;
    }
    void insertPositions()
    {
        QFETCH(QPointF, at);
        QFETCH(int, row);
        QFETCH(int, col);
        makePage(1);
        show(formula(FormulaType_Alarm, {causes(2), causes(1)}, {effect(10)}));
        // The points in the data table are right only while the relation stands here, so this is
        // checked before the drop.
        QCOMPARE(relationPos(), cell(0, 2));
        QVERIFY(dropCause(92, at));
        const QList<QList<FEPtr>>& rows = m_grid->m_linkageFormula->listInItems;
        // Kind 92 is not in the starting formula, so finding it at this place proves where the new
        // cause went.
        QCOMPARE(rows.value(row).value(col)->nDevType, 92);
        QCOMPARE(m_grid->m_iCurRow, row);
        QCOMPARE(m_grid->m_iCurCol, col);
        int selected = 0;
        for (QGraphicsItem* i : m_grid->scene()->selectedItems())
            selected += static_cast<CElementGraphicsItem*>(i)->m_element->nDevType == 92;
        QCOMPARE(selected, 1);
    }

    // The centre of the relation cell divides the two sides: causes are taken to its left, effects
    // from the centre on to the right.
    void refusedSidesAndSources()
    {
        makePage(1);
        show(formula(FormulaType_Alarm, {causes(2)}, {effect(10)}));
        const QPointF relation = relationPos();
        QVERIFY(!dropCause(3, relation));                        // at the relation's centre
        QVERIFY(!dropCause(3, relation + QPointF(96, 0)));
        // One unit left of the centre is already the side of the causes.
        QVERIFY(!drop(2, 94, relation - QPointF(1, 0)));         // an effect left of it
        QCOMPARE(m_grid->m_iItemCount, 3);
        QVERIFY(drop(2, 94, relation));
        QCOMPARE(m_grid->m_linkageFormula->listOutItems.size(), 2);
        // The second effect stands in row 1, and in column 3 because two causes and the relation
        // come before it.
        QCOMPARE(m_grid->m_iCurRow, 1);
        QCOMPARE(m_grid->m_iCurCol, 3);

        // Another application's drag under the same format and bytes.
        QMimeData* foreign = new QMimeData;
        QMimeData* own = m_in->mimeDataFor(paletteItem(m_in, 3));
        // Format and bytes now match a real palette drag, so a grid that looked only at them would
        // accept it.
        foreign->setData("image/x-zseries", own->data("image/x-zseries"));
        // This one is not passed to dropMime, so it has to be freed here.
        delete own;
        QVERIFY(!dropMime(foreign, cell(0, 0)));
        QCOMPARE(m_grid->m_iItemCount, 4);
        // A payload naming no palette item, and a group row, are refused.
        QVERIFY(!m_in->mimeDataFor(m_in->topLevelItem(0)));
        QMimeData* stale = m_in->mimeDataFor(paletteItem(m_in, 3));
        QByteArray bytes;
        // The mime object is the palette's own and only its bytes are replaced, so the refusal has
        // to come from looking up what they name.
        QDataStream(&bytes, QIODevice::WriteOnly) << qint32(1) << qint32(0) << qint32(500);
        stale->setData("image/x-zseries", bytes);
        QVERIFY(!dropMime(stale, cell(0, 0)));
    }

    // Kind 902 is accepted as the first cause only, and after it no further cause is taken,
    // whether in its own row or in a new one.
    void indicatorButtonStandsAlone()
    {
        makePage(100);
        show(formula(FormulaType_Mix, {causes(1)}));
        QVERIFY(!dropCause(902, cell(0, 1)));
        show(formula(FormulaType_Mix, {}));
        QVERIFY(dropCause(902));
        QVERIFY(!dropCause(3, cell(0, 0)));
        QVERIFY(!dropCause(902, cell(1, 0)));
        QVERIFY(drop(2, 901, relationPos()));                   // effects still join it
        // The button and one effect; the refused drops must not have raised the count.
        QCOMPARE(m_grid->m_iItemCount, 2);
    }

    void limits()
    {
        makePage(1);
        // Collects the message boxes that refused drops open, so the test can check their number
        // and text.
        ModalDriver driver;
        show(formula(FormulaType_Alarm, {causes(8), causes(8)}));
        // 16 causes plus this one reach the limit of 17, which is still allowed; the next drop is
        // refused with a notice.
        QVERIFY(dropCause(3, cell(0, 0)));                       // the 17th
        QVERIFY(!dropCause(3, cell(0, 0)));
        QCOMPARE(m_grid->m_iItemCount, 17);
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().at(0).title, QString("Notice"));
        QCOMPARE(driver.boxes().at(0).text, QString("Total device quantity can't exceed 17!"));

        FEPtr stepped = effect(10);
        // One stepped effect is enough to lower the limit for the whole formula from 17 to 10.
        stepped->nStep = 2;
        // Nine causes and the effect make 10, so the next one is refused, although 17 is still far
        // away.
        show(formula(FormulaType_Alarm, {causes(9)}, {stepped}));
        QVERIFY(!dropCause(3, cell(0, 0)));
        QCOMPARE(m_grid->m_iItemCount, 10);
        QCOMPARE(driver.boxes().size(), 2);
        QCOMPARE(driver.boxes().at(1).text, QString("Total device quantity with step can not exceed 10!"));
        show(formula(FormulaType_Alarm, {causes(8)}, {stepped}));
        // Eight causes and the effect make 9, so this drop is the tenth and passes without a
        // further notice.
        QVERIFY(dropCause(3, cell(0, 0)));
        QCOMPARE(driver.boxes().size(), 2);
        QVERIFY(driver.errors().isEmpty());
    }

    void autoResetAndSpecialCauses()
    {
        makePage(100);
        FormulaPtr f = formula(FormulaType_Mix, {{item(6, 6, "000001", "001")}});
        // The grid works on this same formula object, so the test can read the flag from f after
        // each drop.
        f->bCanRestore = true;
        show(f);
        QVERIFY(dropCause(953, cell(0, 0)));
        QVERIFY(f->bCanRestore);
        // Unlike the cause before it, this one rules auto reset out, and the drop itself has to
        // clear the flag.
        QVERIFY(dropCause(950, cell(0, 0)));
        QVERIFY(!f->bCanRestore);
    }

    // The start values a new element gets from its kind alone. A delay is set for 901 and stays
    // empty for the other kinds.
    void initElement_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("devNum");
        QTest::addColumn<QString>("delay");
        QTest::newRow("900") << 900 << 36 << "0" << "0" << "";
        QTest::newRow("901") << 901 << 2 << "0" << "0" << "3";
        QTest::newRow("902") << 902 << 51 << "999999" << "01" << "";
        QTest::newRow("903") << 903 << 6 << "900001" << "00" << "";
        QTest::newRow("904") << 904 << 7 << "900301" << "00" << "";
        QTest::newRow("905") << 905 << 7 << "900301" << "01" << "";
        QTest::newRow("906") << 906 << 7 << "900301" << "00" << "";
        QTest::newRow("907") << 907 << 7 << "900301" << "00" << "";
        QTest::newRow("908") << 908 << 7 << "900302" << "02" << "";
        QTest::newRow("909") << 909 << 7 << "900302" << "03" << "";
        QTest::newRow("950") << 950 << 11 << "0" << "0" << "";
        QTest::newRow("951") << 951 << 12 << "0" << "0" << "";
        QTest::newRow("953") << 953 << 6 << "0" << "0" << "";
        QTest::newRow("960") << 960 << 48 << "0" << "0" << "";
        // Nothing matches this kind, so the element keeps the values it was created with.
        QTest::newRow("unknown kind") << 955 << 0 << "" << "" << "";
    }
    void initElement()
    {
        QFETCH(int, kind);
        QFETCH(int, state);
        QFETCH(QString, zone);
        QFETCH(QString, devNum);
        QFETCH(QString, delay);
        makePage(100);
        show(formula(FormulaType_Mix, {}));
        FEPtr e(new FormulaElement);
        e->nDevType = kind;
        // Called directly, without a drop, so kinds can be tested that no palette offers; it fills
        // the element in place.
        m_grid->initElement(e);
        QCOMPARE(e->nState, state);
        QCOMPARE(e->strZone0, zone);
        QCOMPARE(e->strDevNum0, devNum);
        QCOMPARE(e->strDelayTime, delay);
    }

    // In a mixed formula the state of a cause depends on the kind of device; in the other types
    // the formula decides. Kind 6 shows it: state 6 in a mix, 1 in an Alarm formula and 7 as an
    // effect.
    void deviceStates_data()
    {
        QTest::addColumn<int>("formulaType");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("out");
        QTest::addColumn<int>("state");
        QTest::newRow("mix any detector") << 100 << 91 << false << 1;
        QTest::newRow("mix any alarm") << 100 << 92 << false << 1;
        QTest::newRow("mix detector") << 100 << 3 << false << 1;
        QTest::newRow("mix input module (supervise)") << 100 << 5 << false << 1;
        QTest::newRow("mix output module (switch)") << 100 << 6 << false << 6;
        QTest::newRow("mix repeater (fault)") << 100 << 40 << false << 3;
        QTest::newRow("mix sounder (no event)") << 100 << 10 << false << 3;
        // A kind missing from the settings falls back to state 3 as a cause, and further down to
        // state 9 as an effect.
        QTest::newRow("mix type not in the settings") << 100 << 77 << false << 3;
        QTest::newRow("alarm") << 1 << 6 << false << 1;
        QTest::newRow("fault") << 3 << 3 << false << 3;
        QTest::newRow("action") << 6 << 92 << false << 6;
        QTest::newRow("all sounder") << 1 << 94 << true << 7;
        QTest::newRow("all sounder/strobe") << 3 << 95 << true << 7;
        QTest::newRow("startable") << 1 << 6 << true << 7;
        QTest::newRow("not startable") << 100 << 3 << true << 9;
        QTest::newRow("effect type not in the settings") << 100 << 77 << true << 9;
    }
    void deviceStates()
    {
        QFETCH(int, formulaType);
        QFETCH(int, kind);
        QFETCH(bool, out);
        QFETCH(int, state);
        makePage(static_cast<unsigned char>(formulaType));
        show(formula(FormulaType(formulaType), {}));
        FEPtr e(new FormulaElement);
        e->nDevType = kind;
        e->bOut = out;
        m_grid->initElement(e);
        QCOMPARE(e->nState, state);
    }

    // Device numbers of the default zone from the project's devices.
    void deviceNumbering()
    {
        {
            // Three optical detectors in zone 1 with the numbers 1, 2 and 5.
            devManager devices;
            // The manager lives in a block of its own, so the devices are saved and it is gone
            // before the grid looks for them.
            devices.initData(FixtureProject::MainId, 1);
            // The first number of each pair is the key of the device in the map, the second its
            // number within the zone. The gap between 2 and 5 shows whether real numbers are used
            // or just a count.
            const QList<QPair<int, int>> numbers = {{3, 1}, {4, 2}, {5, 5}};
            for (const auto& n : numbers) {
                DevInfoPtr dev = devices.m_mapData.value(QString::number(n.first)).value<DevInfoPtr>();
                QVERIFY(dev);
                dev->strZoneNo = "000001";
                dev->nZoneLocalNo = n.second;
                dev->nDeviceType = 3;
                QVERIFY(devices.saveValue(QVariant::fromValue(dev)));
            }
        }
        makePage(1);
        show(formula(FormulaType_Alarm, {}));

        // No default zone yet: a blank zone tells the page to ask for one.
        QVERIFY(dropCause(3));
        // A single space, not an empty string: the two mean different things, as the input module
        // below shows.
        QCOMPARE(m_grid->m_linkageFormula->listInItems.at(0).at(0)->strZone0, QString(" "));
        QCOMPARE(m_edits.size(), 1);
        QVERIFY(m_edits.at(0).second);

        show(formula(FormulaType_Alarm, {}));
        m_grid->m_strDefaultZone = "000001";
        m_edits.clear();
        QStringList numbers;
        for (int i = 0; i < 4; ++i) {
            // The place is worked out anew for each drop, because the relation moves one cell to
            // the right with every cause added.
            QVERIFY(dropCause(3, rowEnd()));
            const FEPtr last = m_grid->m_linkageFormula->listInItems.at(0).last();
            QCOMPARE(last->strZone0, QString("000001"));
            numbers << last->strDevNum0;
        }
        // Successive drops take the next number present in the zone, so 5 follows 2. When none is
        // left, the last one is used again.
        QCOMPARE(numbers, QStringList({"001", "002", "005", "005"}));
        QVERIFY(m_edits.isEmpty());                              // a device cause with its zone opens nothing

        // No input module in zone 1: no zone, and the editor is asked for.
        QVERIFY(dropCause(5, rowEnd()));
        const FEPtr module = m_grid->m_linkageFormula->listInItems.at(0).last();
        // Empty here although a default zone is set, because that zone has no device of this kind.
        QCOMPARE(module->strZone0, QString());
        QCOMPARE(module->strDevNum0, QString());
        QCOMPARE(m_edits.size(), 1);
        QCOMPARE(m_edits.at(0).first, module);

        // An effect always asks for its editor.
        QVERIFY(dropEffect(6));
        // One request from the module and one from this effect.
        QCOMPARE(m_edits.size(), 2);
        QVERIFY(!CElementContainer::isExistZoneByDevType(0, 3));
        QVERIFY(CElementContainer::isExistZoneByDevType(2, 3));
    }

    // Says for each kind whether dropping it opens an editor. Kinds left out of the requests keep
    // the start values they get from initElement.
    void editRequests_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("asked");
        QTest::newRow("key") << 1 << 900 << true;
        QTest::newRow("led") << 2 << 901 << true;
        QTest::newRow("indicator button") << 1 << 902 << false;
        QTest::newRow("input point") << 1 << 903 << false;
        QTest::newRow("alarm output") << 2 << 904 << true;
        QTest::newRow("reset") << 1 << 950 << false;
        QTest::newRow("self-check") << 1 << 951 << false;
        QTest::newRow("variable cause") << 1 << 953 << true;
        QTest::newRow("timer") << 1 << 960 << false;
    }
    void editRequests()
    {
        QFETCH(int, side);
        QFETCH(int, kind);
        QFETCH(bool, asked);
        makePage(100);
        // With a default zone in place, a missing zone cannot be what causes a request.
        m_grid->m_strDefaultZone = "000001";
        // An effect is refused on an empty grid, so those cases start with one cause; the cases
        // for causes start empty, which 902 needs.
        show(formula(FormulaType_Mix, side == 1 ? QList<QList<FEPtr>>() : QList<QList<FEPtr>>{causes(1)}));
        QVERIFY(side == 1 ? dropCause(kind) : dropEffect(kind));
        QCOMPARE(m_edits.size(), asked ? 1 : 0);
    }

    // Lists when the pop-up offers auto reset: for Fault and Action formulas by their type, and
    // for a mix depending on its causes.
    void relationOffered_data()
    {
        QTest::addColumn<FormulaPtr>("f");
        QTest::addColumn<bool>("autoReset");
        QTest::newRow("alarm") << formula(FormulaType_Alarm, {causes(1)}) << false;
        QTest::newRow("fault") << formula(FormulaType_Fault, {causes(1)}) << true;
        QTest::newRow("action") << formula(FormulaType_Action, {causes(1)}) << true;
        QTest::newRow("mix, fault cause") << formula(FormulaType_Mix, {{item(3, 3, "000001", "001")}}) << true;
        QTest::newRow("mix, input point") << formula(FormulaType_Mix, {{item(903, 6, "900001", "00")}}) << true;
        // Two rows: the first has a plain alarm and the second a cause with state 8, which is
        // enough for the offer.
        QTest::newRow("mix, alarm then start")
            << formula(FormulaType_Mix, {{item(3, 1, "000001", "001")}, {item(6, 8, "000001", "002")}}) << true;
        // The same state 8 stands behind a key in one row here, and auto reset is not offered.
        QTest::newRow("mix, key first")
            << formula(FormulaType_Mix, {{item(900, 36, "1", "1"), item(6, 8, "000001", "002")}}) << false;
        QTest::newRow("mix, alarms only") << formula(FormulaType_Mix, {{item(3, 1, "000001", "001")}}) << false;
    }
    void relationOffered()
    {
        QFETCH(FormulaPtr, f);
        QFETCH(bool, autoReset);
        makePage(f->type);
        show(f);
        clickRelation();
        QVERIFY(m_grid->m_pWidgetSetCanRestore);
        QVERIFY(m_grid->m_pWidgetSetCanRestore->isVisible());
        QCOMPARE(m_grid->m_pWidgetSetCanRestore->pos(), QPoint(90, 20));
        QCOMPARE(m_grid->m_pWidgetSetCanRestore->isCanRestoreVisible(), autoReset);
        // None of these formulas has a stepped effect, so the execution counter stays hidden.
        QVERIFY(!m_grid->m_pWidgetSetCanRestore->isLifetimeVisible());
        // The pop-up shrinks from 220 to 160 when the auto reset choice is hidden.
        QCOMPARE(m_grid->m_pWidgetSetCanRestore->height(), autoReset ? 220 : 160);
    }

    // One pop-up serves formula after formula.
    void relationResults()
    {
        makePage(3);
        FormulaPtr fault = formula(FormulaType_Fault, {causes(1)});
        show(fault);
        clickRelation();
        // A check box reacts only on its mark and its text, so the click goes near the left edge;
        // the middle of a wide box could miss both.
        QTest::mouseClick(popupChild<QCheckBox>("checkBox"), Qt::LeftButton, Qt::NoModifier, QPoint(8, 10));
        pressOk();
        QVERIFY(fault->bCanRestore);
        QCOMPARE(fault->linkType, FormulaLinkType_Normal);
        // The drawn relation has its own copy of the flag, which must follow the formula.
        QVERIFY(m_grid->m_giRelation->m_bCanRestore);

        // An Alarm formula next: only the link choice, and "NOT" is kept.
        FormulaPtr alarm = formula(FormulaType_Alarm, {causes(1)});
        show(alarm);
        // Kept to prove that the same pop-up is used again, so values left from the last formula
        // could leak into the next.
        QWidgetSetCanRestore* popup = m_grid->m_pWidgetSetCanRestore;
        clickRelation();
        QCOMPARE(m_grid->m_pWidgetSetCanRestore, popup);
        QVERIFY(!popup->isCanRestoreVisible());
        QVERIFY(popupChild<QComboBox>("comboBox_3")->isEnabled());
        popupChild<QComboBox>("comboBox_3")->setCurrentIndex(1);
        pressOk();
        QCOMPARE(alarm->linkType, FormulaLinkType_NAND);
        // The box ticked for the Fault formula must not carry over to a formula for which it is
        // not offered.
        QVERIFY(!alarm->bCanRestore);
        QCOMPARE(m_grid->m_giRelation->m_nAndOrNot, 1);

        // A NOR formula read from a panel, confirmed without a choice.
        FormulaPtr nor = formula(FormulaType_Alarm, {causes(1), causes(1)});
        // The last choice in the pop-up was NAND. Opening it for this formula has to load NOR, or
        // pressing OK without a choice would overwrite the link type.
        nor->linkType = FormulaLinkType_NOR;
        show(nor);
        clickRelation();
        pressOk();
        QCOMPARE(nor->linkType, FormulaLinkType_NOR);

        // Cancel changes nothing.
        clickRelation();
        // Closes the pop-up without writing to the formula, and the pop-up is hidden, not
        // destroyed.
        QTest::mouseClick(popupChild<QPushButton>("pButton_cancel"), Qt::LeftButton);
        QCOMPARE(nor->linkType, FormulaLinkType_NOR);
        QVERIFY(!popup->isVisible());
    }

    // A stepped formula keeps the execution count set in the pop-up, with
    // or without auto reset, and shows it in the relation cell.
    void relationLifetime()
    {
        makePage(1);
        FEPtr stepped = effect(10);
        // The step on the effect is what makes the formula a stepped one and brings the counter
        // into the pop-up.
        stepped->nStep = 2;
        FormulaPtr f = formula(FormulaType_Alarm, {causes(1)}, {stepped});
        f->nLifeTime = 5;
        f->nActivedTimes = 2;
        show(f);
        QCOMPARE(m_grid->m_giRelation->m_iLifetime, 5);
        QCOMPARE(m_grid->m_giRelation->m_iLinkedtimes, 2);
        clickRelation();
        QVERIFY(m_grid->m_pWidgetSetCanRestore->isLifetimeVisible());
        QCOMPARE(popupChild<QLineEdit>("lineEdit_num")->text(), QString("5"));
        // One press takes the count from 5 to 6. The link type is changed in the same visit to
        // show that OK writes both.
        QTest::mouseClick(popupChild<QPushButton>("pushButton_plus"), Qt::LeftButton);
        popupChild<QComboBox>("comboBox_3")->setCurrentIndex(1);
        pressOk();
        QCOMPARE(f->nLifeTime, 6);
        QCOMPARE(f->linkType, FormulaLinkType_NAND);
        // The cell has to show the new count at once, not just after the next call of show.
        QCOMPARE(m_grid->m_giRelation->m_iLifetime, 6);

        // Without a stepped effect there is no counter.
        show(formula(FormulaType_Alarm, {causes(1)}, {effect(10)}));
        // The count of the formula shown before must not stay in the cell.
        QCOMPARE(m_grid->m_giRelation->m_iLifetime, 0);
    }

    void deleteSelected()
    {
        makePage(1);
        QList<FEPtr> row = causes(3);
        FormulaPtr f = formula(FormulaType_Alarm, {row, causes(1)}, {effect(10), effect(94)});
        show(f);
        // Must do nothing, neither to the formula nor to the count of four causes and two effects.
        m_grid->deleteElementItem();                              // nothing selected
        QCOMPARE(m_grid->m_iItemCount, 6);

        // The first and the third cause leave together. Removing by stored column would hit the
        // wrong one, as the first removal moves the others to the left.
        for (CElementGraphicsItem* i : itemsOf<CElementGraphicsItem>(m_grid->scene()))
            i->setSelected(i->m_element == row.at(0) || i->m_element == row.at(2));
        m_grid->deleteElementItem();
        QCOMPARE(f->listInItems.at(0), QList<FEPtr>({row.at(1)}));
        // A row that still has a cause stays a row of its own.
        QCOMPARE(f->listInItems.size(), 2);

        // An effect: the current cell moves up.
        for (CElementGraphicsItem* i : itemsOf<CElementGraphicsItem>(m_grid->scene()))
            i->setSelected(i->m_element == f->listOutItems.at(1));
        m_grid->deleteElementItem();
        QCOMPARE(f->listOutItems.size(), 1);
        // The last effect row is gone, so the current cell must not point below the remaining one.
        QCOMPARE(m_grid->m_iCurRow, 0);

        // Emptied rows go; without causes the grid is empty.
        for (CElementGraphicsItem* i : itemsOf<CElementGraphicsItem>(m_grid->scene()))
            i->setSelected(!i->m_element->bOut);
        m_grid->deleteElementItem();
        QVERIFY(f->listInItems.isEmpty());
        // The effect is no longer drawn, since effects without causes draw nothing.
        QVERIFY(m_grid->scene()->items().isEmpty());
    }

    // Pressing on an element and moving the mouse selects that element's cell
    // after the rebuild; the element does not move.
    void pressAndMoveSelects()
    {
        makePage(1);
        FormulaPtr f = formula(FormulaType_Alarm, {causes(2)}, {effect(10)});
        show(f);
        const QPoint from = m_grid->mapFromScene(cell(0, 1));
        // Cells reach 48 from their centre, so 30 in both directions is a clear movement that
        // still ends in the same cell.
        const QPoint to = from + QPoint(30, 30);
        QWidget* viewport = m_grid->viewport();
        // Builds the events by hand because a move during a drag has no button of its own, but
        // must report the left one as held.
        auto send = [viewport](QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        };
        // The order matters: the press picks the element, the move with the button held starts the
        // action, and the release ends it.
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        // The selection is not made inside the events but somewhat later, so the test waits up to
        // two seconds for it.
        QVERIFY(ModalDriver::waitFor([this]() { return m_grid->m_iCurCol == 1; }, 2000));
        QCOMPARE(m_grid->m_iCurRow, 0);
        // Lets work that is still queued finish, so the selection checked next is the final one.
        QTest::qWait(20);
        const QList<QGraphicsItem*> selected = m_grid->scene()->selectedItems();
        QCOMPARE(selected.size(), 1);
        // Back at the cell's centre: the movement of 30 must not have shifted the item.
        QCOMPARE(selected.at(0)->pos(), cell(0, 1));
        QCOMPARE(static_cast<CElementGraphicsItem*>(selected.at(0))->m_element, f->listInItems.at(0).at(1));
    }
};

// Widgets are shown and clicked here, so this needs a full QApplication.
QTEST_MAIN(tst_CElementContainer)
#include "tst_CElementContainer.moc"
