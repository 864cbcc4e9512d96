/*
 * Drives QDelegateCombox through a real, shown table view: tests open an editor, type or press
 * keys in it, and read the model to see what was written. The view and model are built anew for
 * each run, while install() puts the delegate under test on column 1. The current selection
 * decides which cells a commit, a step or a clear may touch, so tests set it before acting.
 * ModalDriver records the message boxes, which lets a refusal be checked together with the cells
 * it must leave alone. After key presses settle() has to run, since editors are closed and deleted
 * through posted events.
 */
#include "ModalDriver.h"
#include "UI/Delegate/qdelegatecombox.h"

#include "COM/TextRules.h"
#include "COM/config.h"
#include "Comm/PanelText.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

typedef QDelegateCombox D;

class tst_QDelegateCombox : public QObject
{
    Q_OBJECT
private:
    // Owns the window and, as its parent, the model; m_model is therefore valid only until the
    // next reset.
    QScopedPointer<QTableView> m_view;
    QStandardItemModel* m_model = nullptr;
    QDelegateCombox* m_delegate = nullptr;

    // A 6 x 3 table whose column 1 is edited by `delegate`; cell (r, c)
    // holds "r.c" until written.
    void install(QDelegateCombox* delegate)
    {
        // A second call within one test replaces the column's delegate, and m_delegate then points
        // to the new one.
        m_delegate = delegate;
        m_view->setItemDelegateForColumn(1, delegate);
    }
    QString cell(int row, int column = 1) const { return m_model->index(row, column).data().toString(); }
    QStringList column(int col = 1, int rows = 6) const
    {
        QStringList texts;
        for (int r = 0; r < rows; ++r)
            texts << cell(r, col);
        return texts;
    }
    void select(const QList<QPair<int, int>>& cells)
    {
        // Clearing first makes the selection exactly the given cells; an empty list leaves nothing
        // selected.
        m_view->selectionModel()->clearSelection();
        for (const auto& c : cells)
            m_view->selectionModel()->select(m_model->index(c.first, c.second), QItemSelectionModel::Select);
    }
    void selectRows(int rows)
    {
        QList<QPair<int, int>> cells;
        for (int r = 0; r < rows; ++r)
            cells << qMakePair(r, 1);
        select(cells);
    }
    // Opens the editor of a cell as a double click does, without touching the selection.
    QWidget* open(int row, int col = 1)
    {
        const QModelIndex index = m_model->index(row, col);
        m_view->edit(index);
        // Null when the delegate makes no editor for the cell, a result some tests expect.
        return m_view->indexWidget(index);
    }
    // Types into a line editor (or an editable drop-down) and presses Enter.
    void typeAndEnter(QWidget* editor, const QString& text)
    {
        QLineEdit* line = qobject_cast<QLineEdit*>(editor);
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            line = combo->lineEdit();
        // Fails for a drop-down that is not editable, which has no line editor. QVERIFY returns
        // from this helper only, so the calling test goes on.
        QVERIFY(line);
        // With the old text selected, the first key replaces it instead of adding to it.
        line->selectAll();
        bool ascii = true;
        for (const QChar c : text)
            ascii = ascii && c.unicode() < 128;
        // Real key events send the text through the editor's validator and length limit one
        // character at a time.
        if (ascii)
            QTest::keyClicks(line, text);
        else
            line->insert(text); // QTest types ASCII only
        QTest::keyClick(line, Qt::Key_Return);
        settle();
    }
    static QString editorText(QWidget* editor)
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            return combo->currentText();
        auto* line = qobject_cast<QLineEdit*>(editor);
        return line ? line->text() : QString("<no text editor>");
    }
    static QStringList entries(QComboBox* combo)
    {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }
    static void settle()
    {
        // Closed editors wait for deleteLater(), which processEvents() alone need not carry out.
        // Sending the deferred deletes destroys them now, and the last pass handles whatever that
        // posted.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

private slots:
    // Runs before each test function and each of its data rows, so no cell text, selection or
    // delegate setting passes from one run to the next.
    void init()
    {
        m_view.reset(new QTableView);
        m_model = new QStandardItemModel(6, 3, m_view.data());
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 3; ++c)
                m_model->setItem(r, c, new QStandardItem(QStringLiteral("%1.%2").arg(r).arg(c)));
        m_view->setModel(m_model);
        m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_view->resize(400, 300);
        m_view->show();
        // Waits until the window is on screen, so that editors open in a visible view.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.data()));
    }
    void cleanup()
    {
        // The view goes first, so that settle() also clears the events its destruction leaves
        // behind and none reach the next run.
        m_view.reset();
        settle();
    }

    // The parts are prefix, number and suffix. A text of digits alone is kept whole, even at eight
    // digits; otherwise the last run of digits counts, and only its last four: "Z12345b" gives
    // "Z1", "2345", "b". Without a digit the first character takes the number's place, as "L" does
    // in "Lobby".
    void getNumFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("digits") << "000123" << QStringList{"", "000123", ""};
        QTest::newRow("long digits") << "12345678" << QStringList{"", "12345678", ""};
        QTest::newRow("empty") << "" << QStringList{"", "", ""};
        QTest::newRow("prefix") << "Zone-0005" << QStringList{"Zone-", "0005", ""};
        QTest::newRow("five digits") << "Z12345b" << QStringList{"Z1", "2345", "b"};
        QTest::newRow("last run") << "A12B34" << QStringList{"A12B", "34", ""};
        QTest::newRow("suffix") << "Z-7x" << QStringList{"Z-", "7", "x"};
        QTest::newRow("no digit") << "Lobby" << QStringList{"", "L", "obby"};
    }
    void getNumFromText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        QDelegateCombox delegate;
        QCOMPARE(delegate.getNumFromText(text), parts);
    }

    // Stepping writes prefix, number and suffix into every spacing-th
    // selected cell; cells skipped by the spacing keep their value. A run
    // that would leave what the editor offers writes nothing and says so.
    void stepping_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("cells");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<bool>("up");
        // Lists five rows while at most four are selected, so a write past the selection would
        // show.
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QString>("refused");   // the value the message names
        const int number = D::CBTYPE_EDITNUMBER | D::CBTYPE_CREASE;
        const int text = D::CBTYPE_DYNAMIC;
        QTest::newRow("up") << number << "000010" << 4 << 1 << 1 << true << QStringList{"000010", "000011", "000012", "000013", "4.1"} << "";
        // Four cells at spacing 2: rows 0 and 2 receive 10 and 11, while rows 1 and 3 are selected
        // but skipped.
        QTest::newRow("spacing 2") << number << "000010" << 4 << 1 << 2 << true << QStringList{"000010", "1.1", "000011", "3.1", "4.1"} << "";
        // A spacing of 0 acts as 1, so the run still moves forward cell by cell.
        QTest::newRow("spacing 0") << number << "000010" << 3 << 1 << 0 << true << QStringList{"000010", "000011", "000012", "3.1", "4.1"} << "";
        // The number keeps its width of four digits: 0009 is followed by 0010, not by 10.
        QTest::newRow("prefix") << text << "Zone-0009" << 3 << 1 << 1 << true << QStringList{"Zone-0009", "Zone-0010", "Zone-0011", "3.1", "4.1"} << "";
        // The width is a minimum: 999 grows to 1000 when the next number needs another digit.
        QTest::newRow("outgrows") << number << "999" << 2 << 1 << 1 << true << QStringList{"999", "1000", "2.1", "3.1", "4.1"} << "";
        QTest::newRow("step 5") << text << "A1" << 3 << 5 << 1 << true << QStringList{"A1", "A6", "A11", "3.1", "4.1"} << "";
        QTest::newRow("down to 0") << number << "000002" << 3 << 1 << 1 << false << QStringList{"000002", "000001", "000000", "3.1", "4.1"} << "";
        // Four cells would take 2, 1, 0 and -1. The last one fails, so the 1 and 0 before it are
        // not written either.
        QTest::newRow("down below 0") << number << "000002" << 4 << 1 << 1 << false << QStringList{"000002", "1.1", "2.1", "3.1", "4.1"} << "a number below 0";
        // Increasing by -1 counts down, so it meets the same lower limit as decrease().
        QTest::newRow("negative step") << number << "000002" << 4 << -1 << 1 << true << QStringList{"000002", "1.1", "2.1", "3.1", "4.1"} << "a number below 0";
        // The third value after 999998 and 999999 has seven digits, and the message names that
        // value.
        QTest::newRow("past six digits") << number << "999998" << 3 << 1 << 1 << true << QStringList{"999998", "1.1", "2.1", "3.1", "4.1"} << "1000000";
        // The start text is checked too: "A1" is no number, so the run is refused at its first
        // cell although that text is already stored there.
        QTest::newRow("text on a number line") << number << "A1" << 2 << 1 << 1 << true << QStringList{"A1", "1.1", "2.1", "3.1", "4.1"} << "A1";
        // The first character is treated as the number and counts from 0, so even the start cell
        // changes, from "Lobby" to "0obby".
        QTest::newRow("no digit") << text << "Lobby" << 2 << 1 << 1 << true << QStringList{"0obby", "1obby", "2.1", "3.1", "4.1"} << "";
    }
    void stepping()
    {
        QFETCH(int, kind);
        QFETCH(QString, start);
        QFETCH(int, cells);
        QFETCH(int, step);
        QFETCH(int, spacing);
        QFETCH(bool, up);
        QFETCH(QStringList, written);
        QFETCH(QString, refused);
        // Created before the step, since a refusal opens a message box within it.
        ModalDriver driver;
        install(new QDelegateCombox(m_view.data(), kind));
        // Written straight into the model, so the start text skips the editor's own checks.
        m_model->setData(m_model->index(0, 1), start);
        m_delegate->m_nStep = step;
        m_delegate->m_nSpacing = spacing;
        // The run starts at the first selected cell, which holds the start text.
        selectRows(cells);
        up ? m_delegate->increase() : m_delegate->decrease();
        QCOMPARE(column(1, 5), written);
        // A refused run reports once for the whole run, not once per cell.
        QCOMPARE(driver.boxes().size(), refused.isEmpty() ? 0 : 1);
        if (!refused.isEmpty())
            QCOMPARE(driver.boxes().first().text,
                     QString("The run would write %1, which this column does not offer. Nothing was changed.").arg(refused));
    }

    // The start number comes from the first cell's user role when it has
    // one; a drop-down steps only through its own entries.
    void steppingStartsFromItemValue()
    {
        ModalDriver driver;
        install(new QDelegateCombox(m_view.data(), {"07-Seven", "08-Eight"},
                                    D::CBTYPE_NORMAL | D::CBTYPE_CREASE | D::CBTYPE_CANCLEAR));
        m_model->setData(m_model->index(0, 1), "Seven");
        // The cell shows "Seven", which has no digit to step; the user role supplies 07 as the
        // start. The next value, 08, is the item value of the second entry.
        m_model->setData(m_model->index(0, 1), "07", Qt::UserRole);
        selectRows(2);
        m_delegate->increase();
        QCOMPARE(column(1, 2), QStringList({"07", "08"}));
        QVERIFY(driver.boxes().isEmpty());

        // 09 is no entry: nothing is written.
        selectRows(3);
        // Three cells need 07, 08 and 09, and the list ends at 08, so row 2 keeps its text.
        m_delegate->increase();
        QCOMPARE(column(1, 3), QStringList({"07", "08", "2.1"}));
        QCOMPARE(driver.boxes().size(), 1);
    }

    // A number line with a range refuses a typed number outside it, with a
    // message, and writes nothing.
    void numberRange()
    {
        ModalDriver driver;
        install(new QDelegateCombox(m_view.data(), D::CBTYPE_EDITNUMBER | D::CBTYPE_CREASE));
        m_delegate->m_nNumberMin = 1;
        m_delegate->m_nNumberMax = 899999;
        // An empty second text marks a number that must be refused; otherwise it is the padded
        // form expected in the cell.
        const QList<QPair<QString, QString>> typed = {{"0", ""}, {"900000", ""}, {"12", "000012"}};
        for (const auto& t : typed) {
            // Puts the old text back before each entry, so a value written earlier cannot pass for
            // the result of this one.
            m_model->setData(m_model->index(0, 1), "0.1");
            selectRows(1);
            typeAndEnter(open(0), t.first);
            QCOMPARE(cell(0), t.second.isEmpty() ? QString("0.1") : t.second);
        }
        QCOMPARE(driver.boxes().size(), 2);
        // The message shows the number in its padded form: a typed 0 is reported as 000000.
        QCOMPARE(driver.boxes().at(0).text, QString("000000 is out of range (000001 to 899999)."));
        QCOMPARE(driver.boxes().at(1).text, QString("900000 is out of range (000001 to 899999)."));
    }

    void clearAndStepNeedTheirBits()
    {
        // A kind without the step and clear bits turns all three calls into no-ops, even with
        // cells selected.
        install(new QDelegateCombox(m_view.data(), D::CBTYPE_EDITTEXT));
        selectRows(3);
        m_delegate->clear();
        m_delegate->increase();
        m_delegate->decrease();
        QCOMPARE(column(1, 3), QStringList({"0.1", "1.1", "2.1"}));

        // Each bit counts by itself: with CBTYPE_CANCLEAR alone, increase() still does nothing
        // while clear() works.
        m_delegate->changeParam(D::CBTYPE_CANCLEAR);
        m_delegate->increase();
        QCOMPARE(column(1, 3), QStringList({"0.1", "1.1", "2.1"}));
        m_delegate->clear();
        // Row 3 is outside the selection and keeps its text.
        QCOMPARE(column(1, 4), QStringList({"", "", "", "3.1"}));
    }

    void increaseSpecifiedData()
    {
        QDelegateCombox delegate; // no kind, no view needed
        m_model->setData(m_model->index(1, 2), "Z-0098");
        // The order of the list decides, not the order of the rows: row 1 gives the start Z-0098,
        // row 4 gets Z-0099 and row 0 gets Z-0100. Neither a selection nor the step bit is needed
        // here.
        delegate.increaseSpecifiedData({m_model->index(1, 2), m_model->index(4, 2), m_model->index(0, 2)});
        QCOMPARE(column(2, 5), QStringList({"Z-0100", "Z-0098", "2.2", "3.2", "Z-0099"}));
    }

    void editorPerKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("editorClass");
        QTest::addColumn<bool>("editable");
        // 0 where no length is checked; 32767 is the default limit of a QLineEdit, so those lines
        // are not shortened.
        QTest::addColumn<int>("maxLength");
        const QStringList texts{"0-off", "1-On"};
        // An empty class name means that no editor may open at all.
        QTest::newRow("0") << 0 << texts << "" << false << 0;
        QTest::newRow("1") << 1 << texts << "QComboBox" << false << 0;
        // A drop-down kind without entries opens a label in place of the list, so there is nothing
        // to choose.
        QTest::newRow("1 empty") << 1 << QStringList() << "QLabel" << false << 0;
        QTest::newRow("3") << 3 << texts << "QComboBox" << true << 40;
        QTest::newRow("13") << 13 << texts << "QComboBox" << false << 0;
        QTest::newRow("13 empty") << 13 << QStringList() << "QLabel" << false << 0;
        QTest::newRow("16") << 16 << texts << "QComboBox" << false << 0;
        QTest::newRow("2") << 2 << QStringList() << "QLineEdit" << true << 32767;
        QTest::newRow("46") << 46 << QStringList() << "QComboBox" << true << 40;
        QTest::newRow("64") << 64 << QStringList() << "QLineEdit" << true << 32767;
        // Bit 64 decides over the list: although texts are given, the editor is a number line.
        QTest::newRow("68") << 68 << texts << "QLineEdit" << true << 32767;
    }
    void editorPerKind()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, texts);
        QFETCH(QString, editorClass);
        QFETCH(bool, editable);
        QFETCH(int, maxLength);
        install(new QDelegateCombox(m_view.data(), texts, kind));
        QWidget* editor = open(2);
        if (editorClass.isEmpty()) {
            QVERIFY(!editor);
            return;
        }
        QVERIFY(editor);
        // The class name is compared exactly, since a cast would also accept a subclass.
        QCOMPARE(QString(editor->metaObject()->className()), editorClass);
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            QCOMPARE(combo->isEditable(), editable);
            QVERIFY(qobject_cast<QListView*>(combo->view()));
            if (editable)
                QCOMPARE(combo->lineEdit()->maxLength(), maxLength);
            // The cell's "2.1", which the list lacks, shown first.
            if (kind != 46 && !editable)
                QCOMPARE(entries(combo), QStringList("2.1") + texts);
            else if (kind != 46)
                QCOMPARE(entries(combo), texts);
        }
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            QCOMPARE(line->maxLength(), maxLength);
            QCOMPARE(line->text(), QString("2.1"));
            // The validator belongs to bit 64: kinds 64 and 68 have one, kind 2 has none.
            QCOMPARE(line->validator() != nullptr, bool(kind & 64));
        }
    }

    // A committed value goes into the selected cells of the edited column
    // only, between sigMutiEdit(true) and sigMutiEdit(false).
    void multiCellWrite()
    {
        install(new QDelegateCombox(m_view.data(), D::CBTYPE_EDITTEXT));
        QSignalSpy spy(m_delegate, &QDelegateCombox::sigMutiEdit);
        QStringList atClose; // the bracket is open while the cells change
        // Records the cell at the moment the closing signal arrives. Were the signal sent before
        // the write, the text caught here would still be "0.1".
        connect(m_delegate, &QDelegateCombox::sigMutiEdit, this, [this, &atClose](bool start) {
            if (!start)
                atClose << cell(0);
        });
        // Row 1 is left out of column 1, and two cells of column 2 are selected as well; these
        // show that neither the gap nor the other column is written.
        select({{0, 1}, {2, 1}, {3, 1}, {1, 2}, {4, 2}});
        typeAndEnter(open(2), "Hall");
        QCOMPARE(column(1), QStringList({"Hall", "1.1", "Hall", "Hall", "4.1", "5.1"}));
        QCOMPARE(column(2), QStringList({"0.2", "1.2", "2.2", "3.2", "4.2", "5.2"}));
        // One pair of signals covers the whole write, however many cells it reaches.
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        QCOMPARE(spy.at(1).at(0).toBool(), false);
        QCOMPARE(atClose, QStringList({"Hall"}));

        // An unselected cell is not written; the selected cells of its column are.
        select({{0, 1}});
        // The editor sits on row 5, yet the text goes to row 0, the only selected cell.
        typeAndEnter(open(5), "Roof");
        QCOMPARE(cell(5), QString("5.1"));
        QCOMPARE(cell(0), QString("Roof"));
        // With nothing selected there is no target, so "Cellar" is dropped even for the cell being
        // edited.
        select({});
        typeAndEnter(open(4), "Cellar");
        QCOMPARE(column(1), QStringList({"Roof", "1.1", "Hall", "Hall", "4.1", "5.1"}));
    }

    // Forbidden characters in a free text or a dynamic text: the "Warning"
    // box, and nothing is written.
    void forbiddenTextRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("free text") << int(D::CBTYPE_EDITTEXT);
        QTest::newRow("dynamic") << int(D::CBTYPE_DYNAMIC);
    }
    void forbiddenTextRefused()
    {
        QFETCH(int, kind);
        ModalDriver driver;
        install(new QDelegateCombox(m_view.data(), kind));
        QSignalSpy spy(m_delegate, &QDelegateCombox::sigMutiEdit);
        select({{1, 1}, {2, 1}});
        typeAndEnter(open(1), "A;B");
        // The box need not be open when the key press returns, so the test waits for it before
        // counting.
        QVERIFY(driver.waitFor([&driver]() { return !driver.boxes().isEmpty(); }));
        settle();
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().at(0).title, QString("Warning"));
        QCOMPARE(driver.boxes().at(0).text, QString("Can not contains `~!@$%^&*|{}:;\"',?/"));
        QCOMPARE(driver.boxes().at(0).button, QString("OK"));
        QCOMPARE(column(1, 3), QStringList({"0.1", "1.1", "2.1"}));
        // The refusal comes before the bracket opens, so listeners hear of no edit.
        QCOMPARE(spy.size(), 0);

        // The refused typing comes back for the user to correct.
        QWidget* again = open(1);
        // The model still holds "1.1"; the typed text is kept by the delegate for this cell.
        QCOMPARE(editorText(again), QString("A;B"));
        // The hash sign and the brackets are not on the forbidden list, so this text passes and
        // fills both selected cells.
        typeAndEnter(again, "Hall #2 (east)");
        QCOMPARE(column(1, 3), QStringList({"0.1", "Hall #2 (east)", "Hall #2 (east)"}));
        QCOMPARE(driver.boxes().size(), 1);
    }

    void numberLine_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("7") << "7" << "000007";
        QTest::newRow("12") << "12" << "000012";
        QTest::newRow("six digits") << "123456" << "123456";
        // The seventh key is dropped while typing, so the first six digits are what Enter commits.
        QTest::newRow("seventh digit refused") << "1234567" << "123456";
        // Letters are dropped key by key: "4a2" leaves 42, which is padded to six digits.
        QTest::newRow("letters refused") << "4a2" << "000042";
    }
    void numberLine()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        install(new QDelegateCombox(m_view.data(), D::CBTYPE_EDITNUMBER | D::CBTYPE_CREASE));
        select({{3, 1}});
        QWidget* editor = open(3);
        static_cast<QLineEdit*>(editor)->clear();
        typeAndEnter(editor, typed);
        QCOMPARE(cell(3), written);
    }

    // A drop-down writes the chosen entry's item value, at once.
    void dropDownWritesItemValue()
    {
        install(new QDelegateCombox(m_view.data(), {"0-off", "1-On", "2-On with Sounder"}, D::CBTYPE_NORMAL));
        // Without explicit values, an entry's item value is the text before its first dash.
        QCOMPARE(m_delegate->m_strItemList, QStringList({"0", "1", "2"}));
        m_model->setData(m_model->index(1, 1), "0-off");
        select({{1, 1}});
        auto* combo = qobject_cast<QComboBox*>(open(1));
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), QString("0-off"));
        // Moves from "0-off" to "1-On" and commits in the same key press; no Enter follows.
        QTest::keyClick(combo, Qt::Key_Down);
        settle();
        QCOMPARE(cell(1), QString("1"));
        QVERIFY(!m_view->indexWidget(m_model->index(1, 1))); // closed

        combo = qobject_cast<QComboBox*>(open(1));
        QTest::keyClick(combo, Qt::Key_Down); // the cell shows "1": no entry is current
        settle();
        // Which entry the key reaches is left open; what matters is that an item value from the
        // list is stored.
        QVERIFY(QStringList({"0", "1", "2"}).contains(cell(1)));

        // Item values given explicitly, and the picture entries.
        QMap<QString, QString> pictures{{"b", ":/image/Config.png"}};
        install(new QDelegateCombox(m_view.data(), {"Alpha", "Beta"}, {"a", "b"}, pictures));
        // The constructor that takes a picture map sets the kind itself.
        QCOMPARE(m_delegate->m_nComBoxType, int(D::CBTYPE_IMAGE));
        m_model->setData(m_model->index(2, 1), "Alpha");
        select({{2, 1}});
        combo = qobject_cast<QComboBox*>(open(2));
        QVERIFY(combo);
        QVERIFY(combo->itemIcon(0).isNull());
        QCOMPARE(combo->itemText(1), QString("Beta"));
        QTest::keyClick(combo, Qt::Key_Down);
        settle();
        QCOMPARE(cell(2), QString("b"));

        // An editable drop-down writes the text shown, not an item value.
        install(new QDelegateCombox(m_view.data(), {"0-off", "1-On"}, D::CBTYPE_NORMAL | D::CBTYPE_EDITTEXT));
        select({{3, 1}});
        typeAndEnter(open(3), "Custom");
        QCOMPARE(cell(3), QString("Custom"));
    }

    // Choices from a source are read when first needed, once; a source that
    // cannot read leaves the column without an editor, a step or a clear,
    // and every cell as stored.
    void choicesReadWhenFirstNeeded_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::newRow("read") << true;
        QTest::newRow("refused") << false;
    }
    void choicesReadWhenFirstNeeded()
    {
        QFETCH(bool, readable);
        const int kind = D::CBTYPE_NORMAL | D::CBTYPE_CREASE | D::CBTYPE_CANCLEAR;
        // The delegate starts with empty lists; its entries can come only from the source set
        // next.
        install(new QDelegateCombox(m_view.data(), QStringList(), QStringList(), kind));
        int reads = 0;
        // The source fills both lists even when it reports failure, so the refused row also shows
        // that those entries are not used.
        m_delegate->setChoiceSource([&reads, readable](QStringList* texts, QStringList* values) {
            ++reads;
            *texts << "Undefined" << "000001" << "000002";
            *values << "000000" << "000001" << "000002";
            return readable;
        });
        // Setting the source alone must not read it.
        QCOMPARE(reads, 0);

        m_model->setData(m_model->index(0, 1), "000001");
        selectRows(2);
        // Stepping is the first use that needs the entries, because each value of the run has to
        // be one of them.
        m_delegate->increase();
        QCOMPARE(reads, 1);
        QCOMPARE(column(1, 2), readable ? QStringList({"000001", "000002"}) : QStringList({"000001", "1.1"}));
        QWidget* editor = open(0);
        // Opening an editor uses what the first read gave; after a failed read it does not try
        // again.
        QCOMPARE(reads, 1);
        if (readable) {
            auto* combo = qobject_cast<QComboBox*>(editor);
            QVERIFY(combo);
            QCOMPARE(entries(combo), QStringList({"Undefined", "000001", "000002"}));
        } else {
            QVERIFY(!editor);
            // The kind carries the clear bit, so it is the failed read alone that keeps the cells
            // from being emptied.
            m_delegate->clear();
            QCOMPARE(column(1, 2), QStringList({"000001", "1.1"}));
        }
    }

    void emptyListWritesNothing()
    {
        install(new QDelegateCombox(m_view.data(), QStringList(), D::CBTYPE_NORMAL));
        select({{0, 1}});
        QWidget* editor = open(0);
        QVERIFY(qobject_cast<QLabel*>(editor));
        // Called directly as well, since a commit may arrive with the label as its editor; it has
        // no choice to give and the cell must keep its text.
        m_delegate->setModelData(editor, m_model, m_model->index(0, 1));
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
        QCOMPARE(cell(0), QString("0.1"));
    }

    void itemValuesAndChangeParam()
    {
        QWidget parent;
        // The parent is a plain widget, so m_pTableView stays null.
        QDelegateCombox derived(&parent, {"1-Re-sound for new alarm", "Plain", "3-"}, D::CBTYPE_NORMAL);
        // The value ends at the first dash, so "1-Re-sound for new alarm" gives "1". A text
        // without a dash is its own value, and "3-" gives "3".
        QCOMPARE(derived.m_strItemList, QStringList({"1", "Plain", "3"}));
        QVERIFY(!derived.m_pTableView);
        QCOMPARE(derived.m_nStep, 1);
        QCOMPARE(derived.m_nSpacing, 1);
        QCOMPARE(derived.m_nCount, -1);

        // With new entries, CBTYPE_NOCHANGE keeps the kind while texts and values are replaced.
        derived.changeParam({"5-Five"}, D::CBTYPE_NOCHANGE);
        QCOMPARE(derived.m_nComBoxType, int(D::CBTYPE_NORMAL));
        QCOMPARE(derived.m_strItemList, QStringList({"5"}));
        derived.changeParam({"X"}, {"9"}, 13);
        QCOMPARE(derived.m_nComBoxType, 13);
        QCOMPARE(derived.m_strItemList, QStringList({"9"}));
        derived.changeParam({"Y"}, {"8"}, {{"8", "p.png"}}, D::CBTYPE_NOCHANGE);
        QCOMPARE(derived.m_nComBoxType, 13);
        QCOMPARE(derived.m_imageDir.value("8"), QString("p.png"));
        // The overload that takes only a kind stores what it is given, CBTYPE_NOCHANGE included.
        derived.changeParam(D::CBTYPE_NOCHANGE);
        QCOMPARE(derived.m_nComBoxType, int(D::CBTYPE_NOCHANGE));

        QTableWidget table(2, 2);
        QDelegateCombox onTable(&table, D::CBTYPE_EDITTEXT);
        // A QTableWidget is a QTableView, so the delegate takes its parent as the table.
        QCOMPARE(onTable.m_pTableView, static_cast<QTableView*>(&table));
    }

    // The dynamic history: newest first, no duplicate, at most 100 texts;
    // the editor offers the cell's text, then the history.
    void dynamicHistory()
    {
        install(new QDelegateCombox(m_view.data(), D::CBTYPE_DYNAMIC));
        select({{0, 1}});
        typeAndEnter(open(0), "Hall");
        typeAndEnter(open(0), "Roof");
        typeAndEnter(open(0), "Hall");
        QCOMPARE(cell(0), QString("Hall"));
        // After Hall, Roof and Hall again, the repeat neither adds a second "Hall" nor moves it
        // ahead of "Roof".
        QCOMPARE(m_delegate->m_strDynamicList, QStringList({"Roof", "Hall"}));

        auto* combo = qobject_cast<QComboBox*>(open(1));
        QStringList offered;
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemText(i);
        QCOMPARE(offered, QStringList({"1.1", "Roof", "Hall"}));
        QCOMPARE(combo->currentText(), QString("1.1"));
        // Escape leaves the cell alone, yet its text "1.1" has entered the history by being shown,
        // as the check on the first entry proves.
        QTest::keyClick(combo, Qt::Key_Escape);
        settle();
        QCOMPARE(cell(1), QString("1.1"));
        QCOMPARE(m_delegate->m_strDynamicList.first(), QString("1.1")); // the text last shown

        // The 101 texts run from 0 to 100. With room for 100, "Text 0" and the entries before it
        // fall off the end, leaving 100 down to 1.
        for (int i = 0; i < 101; ++i)
            typeAndEnter(open(0), QStringLiteral("Text %1").arg(i));
        QCOMPARE(m_delegate->m_strDynamicList.size(), 100);
        QCOMPARE(m_delegate->m_strDynamicList.first(), QString("Text 100"));
        QCOMPARE(m_delegate->m_strDynamicList.last(), QString("Text 1"));
        QCOMPARE(m_delegate->m_strDynamicList.removeDuplicates(), 0);
    }

    // A drop-down opened on a value its list lacks shows that value; left
    // without a choice (Enter, or a commit as focus loss makes one) it
    // writes nothing, nor when the shown value itself is chosen. A chosen
    // entry is written. A value the list has is selected case-insensitively.
    void dropDownKeepsWhatItLacks_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("list") << int(D::CBTYPE_NORMAL);
        QTest::newRow("stepped list") << int(D::CBTYPE_NORMAL | D::CBTYPE_CREASE | D::CBTYPE_CANCLEAR);
        QTest::newRow("pictures") << int(D::CBTYPE_IMAGE);
    }
    void dropDownKeepsWhatItLacks()
    {
        QFETCH(int, kind);
        const QStringList texts{"Undefined", "000001", "0-off"};
        const QStringList values{"000000", "000001", "0"};
        // The picture kind is reached only through the constructor with a map; an empty map gives
        // entries without icons.
        install(kind == D::CBTYPE_IMAGE ? new D(m_view.data(), texts, values, QMap<QString, QString>())
                                        : new D(m_view.data(), texts, values, kind));
        // Neither a text nor an item value of the list, so the editor has to add it in front of
        // the entries.
        m_model->setData(m_model->index(0, 1), "000070");
        select({{0, 1}});
        auto* combo = qobject_cast<QComboBox*>(open(0));
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), QString("000070"));
        QCOMPARE(entries(combo), QStringList({"000070", "Undefined", "000001", "0-off"}));
        // Enter with the shown value still current counts as no choice, so the model is not
        // written.
        QTest::keyClick(combo, Qt::Key_Return);
        settle();
        QCOMPARE(cell(0), QString("000070"));

        combo = qobject_cast<QComboBox*>(open(0));
        // Emitting the two signals by hand repeats what losing focus does, without depending on
        // which window has the focus.
        emit m_delegate->commitData(combo); // as a click elsewhere commits it
        emit m_delegate->closeEditor(combo);
        settle();
        QCOMPARE(cell(0), QString("000070"));

        // Choosing the shown value: nothing to write.
        combo = qobject_cast<QComboBox*>(open(0));
        emit combo->textActivated(combo->currentText());
        settle();
        QCOMPARE(cell(0), QString("000070"));

        combo = qobject_cast<QComboBox*>(open(0));
        // The shown value stands at index 0, so Down reaches "Undefined" and its item value
        // "000000" is written.
        QTest::keyClick(combo, Qt::Key_Down);
        settle();
        QCOMPARE(cell(0), QString("000000"));

        // Differs from the entry "0-off" only in case, so it is matched and no extra entry is
        // added in front.
        m_model->setData(m_model->index(0, 1), "0-Off");
        combo = qobject_cast<QComboBox*>(open(0));
        QCOMPARE(entries(combo), texts);
        QCOMPARE(combo->currentText(), QString("0-off"));
        QTest::keyClick(combo, Qt::Key_Return);
        settle();
        // Enter leaves the cell's own spelling; the matching entry neither replaces "0-Off" nor
        // writes its value "0".
        QCOMPARE(cell(0), QString("0-Off"));
    }

    // A typed panel text the family refuses comes back in the cell's next
    // editor (another cell's editor shows its own value), and only texts a
    // cell stored enter the list of earlier entries.
    void refusedTextComesBack()
    {
        ModalDriver driver;
        install(new QDelegateCombox(m_view.data(), D::CBTYPE_DYNAMIC));
        // Field and family together choose the rule a typed text is checked against; here it
        // allows 32 characters.
        m_delegate->m_nTextField = PanelText::DeviceNote;
        m_delegate->m_nTextPanelType = CONTROLLER_VelaN;
        // 40 characters fit into the line editor but exceed the family's 32, so the refusal comes
        // at the commit and not while typing.
        const QString typed(40, QLatin1Char('A'));
        select({{0, 1}});
        typeAndEnter(open(0), typed);
        QVERIFY(driver.waitFor([&driver]() { return !driver.boxes().isEmpty(); }));
        settle();
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().at(0).text, QString("Can not be longer than 32 characters"));
        QCOMPARE(cell(0), QString("0.1"));
        // The history takes a text only once a cell has stored it.
        QVERIFY(m_delegate->m_strDynamicList.isEmpty());

        auto* other = qobject_cast<QComboBox*>(open(1));
        // The refused text is tied to its cell, so the editor of row 1 neither shows nor offers
        // it.
        QCOMPARE(other->currentText(), QString("1.1"));
        QVERIFY(!entries(other).contains(typed));
        QTest::keyClick(other, Qt::Key_Escape);
        settle();

        auto* combo = qobject_cast<QComboBox*>(open(0));
        QCOMPARE(combo->currentText(), typed);
        // The stored "0.1" is still offered first, so the user can go back to it.
        QCOMPARE(entries(combo).value(0), QString("0.1"));
        // Exactly 32 characters is within the limit, so the shortened text is written without a
        // second message.
        typeAndEnter(combo, typed.left(32));
        QCOMPARE(cell(0), typed.left(32));
        QCOMPARE(driver.boxes().size(), 1);
        QVERIFY(m_delegate->m_strDynamicList.contains(typed.left(32)));
        QVERIFY(!m_delegate->m_strDynamicList.contains(typed));
        // Once loaded, the refused text is gone: the next editor shows the cell.
        QCOMPARE(editorText(open(0)), typed.left(32));
    }

    // A run over panel texts that would pass the family's limit is refused
    // as a whole, the message naming the first cell it would pass at.
    void runOverPanelTexts_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<int>("length");    // of the start text, ending in 9
        QTest::addColumn<int>("refusedRow"); // -1: the run is written
        // 30 letters and "9" make 31 characters; the step to "10" brings the text to 32, which
        // still fits.
        QTest::newRow("VelaN at 32") << int(CONTROLLER_VelaN) << 31 << -1;
        // One letter more, and "10" makes 33 characters. The start text itself fits, so the run
        // fails first at row 1.
        QTest::newRow("VelaN past 32") << int(CONTROLLER_VelaN) << 32 << 1;
        QTest::newRow("network at 40 bytes") << int(Lumox_LPCB) << 39 << -1;
        QTest::newRow("network past 40 bytes") << int(Lumox_LPCB) << 40 << 1;
    }
    void runOverPanelTexts()
    {
        QFETCH(int, family);
        QFETCH(int, length);
        QFETCH(int, refusedRow);
        ModalDriver driver;
        install(new QDelegateCombox(m_view.data(), D::CBTYPE_DYNAMIC));
        m_delegate->m_nTextField = PanelText::DeviceNote;
        m_delegate->m_nTextPanelType = family;
        // The message names the column by this header text.
        m_model->setHeaderData(1, Qt::Horizontal, "Description");
        const QString start = QString(length - 1, QLatin1Char('B')) + "9";
        const QString next = QString(length - 1, QLatin1Char('B')) + "10";
        m_model->setData(m_model->index(0, 1), start);
        selectRows(3);
        m_delegate->increase();
        if (refusedRow < 0) {
            QVERIFY(driver.boxes().isEmpty());
            QCOMPARE(column(1, 3), QStringList({start, next, QString(length - 1, QLatin1Char('B')) + "11"}));
            return;
        }
        // Row 2 is never reached on its own: the run is checked as a whole before the first write.
        QCOMPARE(column(1, 3), QStringList({start, "1.1", "2.1"}));
        QCOMPARE(driver.boxes().size(), 1);
        const QString limit = family == CONTROLLER_VelaN ? "Can not be longer than 32 characters"
                                                        : "Can not be longer than 40 bytes";
        QCOMPARE(driver.boxes().at(0).text,
                 QString("The run would write \"%1\" into row %2 of Description: %3. Nothing was changed.")
                     .arg(next)
                     .arg(refusedRow + 1)
                     .arg(limit));
    }

    // A dynamic text is cut to 40 bytes in the panels' character set.
    void dynamicTextCut()
    {
        install(new QDelegateCombox(m_view.data(), D::CBTYPE_DYNAMIC));
        select({{0, 1}});
        // 25 characters make 50 bytes. They pass the line's limit of 40 characters, so only the
        // byte limit can shorten them.
        const QString wide = QString::fromUtf8("\xE5\xA4\xA7").repeated(25); // 2 bytes each
        typeAndEnter(open(0), wide);
        // 40 bytes at 2 bytes each leave 20 whole characters.
        QCOMPARE(cell(0), wide.left(20));
        typeAndEnter(open(0), QString(45, QLatin1Char('x')));
        QCOMPARE(cell(0), QString(40, QLatin1Char('x'))); // the line takes 40 characters
    }
};

// Supplies main() with an application object, which the widgets need. The moc output is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(tst_QDelegateCombox)
#include "tst_QDelegateCombox.moc"
