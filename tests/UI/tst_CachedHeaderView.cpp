/*
 * Sets a table fitted with CachedHeaderView headers beside a plain QTableView and requires the
 * same section sizes and header settings from both. A data row carries its change as a function,
 * which is applied to both model and view pairs, so the header class is the only difference
 * between the two sides. Sizes are compared once before the change, when captions have been
 * measured already, and again after it, so a measurement kept too long shows up as a difference.
 * The last test compares the settings that the installed headers must share with the view's former
 * ones.
 */
#include "UI/ViewProcess/CachedHeaderView.h"

#include <QPixmap>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <functional>

namespace {

using Change = std::function<void(QStandardItemModel* model, QTableView* view)>;

// Changes only the point size of a copy of each header's current font, so the other font
// properties stay as they were. Both headers are set because each holds its own font.
void setFontSize(QTableView* view, int points)
{
    for (QHeaderView* header : {view->horizontalHeader(), view->verticalHeader()}) {
        QFont font = header->font();
        font.setPointSize(points);
        header->setFont(font);
    }
}

} // namespace

// Lets the function type travel in a QVariant from addColumn to QFETCH. The macro has to stand
// outside the anonymous namespace.
Q_DECLARE_METATYPE(Change)

// The cached header must size its sections exactly as a plain header does,
// whatever changed since it measured a caption.
class tst_CachedHeaderView : public QObject
{
    Q_OBJECT
private slots:
    void sizesAsPlainHeader_data();
    void sizesAsPlainHeader();
    void keepsTheViewsHeaderSettings();
};

void tst_CachedHeaderView::sizesAsPlainHeader_data()
{
    QTest::addColumn<Change>("change");
    // The empty change is the baseline: the captions are the default section numbers.
    QTest::newRow("row numbers") << Change([](QStandardItemModel*, QTableView*) {});
    QTest::newRow("a longer caption") << Change([](QStandardItemModel* m, QTableView*) {
        m->setHeaderData(120, Qt::Vertical, QStringLiteral("a much longer row caption"));
        m->setHeaderData(1, Qt::Horizontal, QStringLiteral("a much longer column caption"));
    });
    QTest::newRow("larger header font") << Change([](QStandardItemModel*, QTableView* v) { setFontSize(v, 22); });
    QTest::newRow("smaller header font") << Change([](QStandardItemModel*, QTableView* v) { setFontSize(v, 6); });
    QTest::newRow("padded by a style sheet") << Change([](QStandardItemModel*, QTableView* v) {
        v->setStyleSheet(QStringLiteral("QHeaderView::section { padding: 9px; }"));
    });
    QTest::newRow("a highlighted row and column") << Change([](QStandardItemModel*, QTableView* v) {
        v->selectRow(5);
        v->selectColumn(1);
    });
    // Only row 5 gets the 30 point font, so one section outgrows its neighbours; row 5 is among
    // the rows measured below.
    QTest::newRow("a section's own font") << Change([](QStandardItemModel* m, QTableView*) {
        QFont font;
        font.setPointSize(30);
        m->setHeaderData(5, Qt::Vertical, font, Qt::FontRole);
    });
    QTest::newRow("a section's icon") << Change([](QStandardItemModel* m, QTableView*) {
        QPixmap icon(40, 40);
        icon.fill(Qt::red);
        m->setHeaderData(0, Qt::Horizontal, icon, Qt::DecorationRole);
    });
    QTest::newRow("sort indicator") << Change([](QStandardItemModel*, QTableView* v) {
        v->horizontalHeader()->setSortIndicatorShown(true);
        v->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    });
}

void tst_CachedHeaderView::sizesAsPlainHeader()
{
    QFETCH(Change, change);
    // Separate models, so that a change made for one view sends no signals to the other.
    QStandardItemModel plainModel(242, 12), cachedModel(242, 12);
    QTableView plain, cached;
    CachedHeaderView::install(&cached);
    plain.setModel(&plainModel);
    cached.setModel(&cachedModel);
    // Every caption measured once before the change.
    QCOMPARE(cached.verticalHeader()->sizeHint(), plain.verticalHeader()->sizeHint());
    QCOMPARE(cached.horizontalHeader()->sizeHint(), plain.horizontalHeader()->sizeHint());

    // The pair is changed by the same function, one side after the other, before either is
    // measured again.
    change(&plainModel, &plain);
    change(&cachedModel, &cached);
    QCOMPARE(cached.verticalHeader()->sizeHint(), plain.verticalHeader()->sizeHint());
    QCOMPARE(cached.horizontalHeader()->sizeHint(), plain.horizontalHeader()->sizeHint());
    for (int row : {0, 5, 120, 241})
        QCOMPARE(cached.verticalHeader()->sectionSize(row), plain.verticalHeader()->sectionSize(row));
    // The cells hold no data, so the widths found here come from the horizontal captions.
    cached.resizeColumnsToContents();
    plain.resizeColumnsToContents();
    for (int column = 0; column < 12; ++column)
        QCOMPARE(cached.columnWidth(column), plain.columnWidth(column));
}

// Row and column captions stay clickable and highlight the selection.
void tst_CachedHeaderView::keepsTheViewsHeaderSettings()
{
    QTableView plain, cached;
    // Hidden before install(), so that the check below proves the state is carried over to the new
    // header.
    cached.verticalHeader()->hide();
    CachedHeaderView::install(&cached);
    QVERIFY(qobject_cast<CachedHeaderView*>(cached.verticalHeader()));
    QVERIFY(qobject_cast<CachedHeaderView*>(cached.horizontalHeader()));
    QVERIFY(cached.verticalHeader()->isHidden());
    QCOMPARE(cached.horizontalHeader()->isHidden(), plain.horizontalHeader()->isHidden());
    for (QHeaderView* header : {cached.horizontalHeader(), cached.verticalHeader()}) {
        // Compared by orientation, since row and column headers start with different defaults.
        const QHeaderView* same = header->orientation() == Qt::Horizontal ? plain.horizontalHeader() : plain.verticalHeader();
        QCOMPARE(header->sectionsClickable(), same->sectionsClickable());
        QCOMPARE(header->highlightSections(), same->highlightSections());
        QCOMPARE(header->defaultSectionSize(), same->defaultSectionSize());
        QCOMPARE(header->minimumSectionSize(), same->minimumSectionSize());
        QCOMPARE(header->defaultAlignment(), same->defaultAlignment());
    }
}

QTEST_MAIN(tst_CachedHeaderView)
#include "tst_CachedHeaderView.moc"
