/*
 * Drives the formula element editor pop-ups through their real child widgets and checks what they
 * write back. A typical test builds an element, passes it to an editor with setElement, changes
 * inputs found by object name, clicks OK or cancel, then compares the element and the sendOk
 * signal. The editor works on the same shared element, so results are read from the pointer the
 * test kept. One project database serves the whole run, so a test that alters it puts the rows
 * back, while the page that owns the editors is new for each test.
 */
#include "FixtureProject.h"
#include "WidgetTexts.h"

#include "Ex/QComboBoxEx.h"
#include "Ex/QListWidgetEx.h"
#include "UI/formula/QWidgetCopyFormula.h"
#include "UI/formula/QWidgetDefineElement.h"
#include "UI/formula/QWidgetDefineKeyLed.h"
#include "UI/formula/QWidgetDefineNAC.h"
#include "UI/formula/QWidgetFormulaVariable.h"
#include "UI/formula/QWidgetSetButtonNo.h"
#include "UI/formula/QWidgetSetTimer.h"

#include <QLabel>
#include <QPixmap>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Builds an element with only its first zone and number set; strZone1, strDevNum1 and nStep keep
// the values they were constructed with. For kind 901 the delay argument carries the LED colour,
// so element(901, "1", "5", 2, "3") is LED 5 of panel 1 in state 2 with colour 3.
FEPtr element(int kind, const QString& zone, const QString& number, int state = 0, const QString& delay = QString())
{
    FEPtr e(new FormulaElement);
    e->nDevType = kind;
    // Kinds 900 (key) and 953 (variable) are the inputs; the other kinds used here count as
    // outputs.
    e->bOut = kind != 900 && kind != 953;
    e->strZone0 = zone;
    e->strDevNum0 = number;
    e->nState = state;
    e->strDelayTime = delay;
    return e;
}

// Flattens an element into one string, so a single comparison before and after shows whether one
// of these members changed. bOut is not part of it.
QString fields(const FEPtr& e)
{
    return QStringList{QString::number(e->nDevType), e->strZone0, e->strDevNum0, e->strZone1, e->strDevNum1,
                       QString::number(e->nState), e->strDelayTime, QString::number(e->nStep),
                       QString::number(e->nNeighborCount)}
        .join(QLatin1Char('|'));
}

// Both ends are included: numbers(2, 5, {3}) gives 2, 4, 5. The texts are unpadded, as the key
// combo box shows them.
QStringList numbers(int from, int to, const QList<int>& without = {})
{
    QStringList list;
    for (int i = from; i <= to; ++i) {
        if (!without.contains(i))
            list << QString::number(i);
    }
    return list;
}

// Searches the whole tree below w, and a subclass of T matches too. The warning puts the missing
// object name in the log, and the caller then gets null.
template <class T> T* child(QWidget* w, const char* name)
{
    T* found = w->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qWarning("no %s", name);
    return found;
}

// Looking for QAbstractButton lets one helper serve push buttons, tool buttons and radio buttons.
void click(QWidget* w, const char* name)
{
    QTest::mouseClick(child<QAbstractButton>(w, name), Qt::LeftButton);
}

} // namespace

class tst_QWidgetElementEditors : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order declared, with init and cleanup around each data row.
    // A slot ending in _data fills the table for the test of the same name.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void keyLedOffersFreeKeysOnly();
    void keyLedFreshElement();
    void keyLedChoosesAnotherPanel();
    void ledStateAndColour();
    void keyLedWithoutAFreeKey();
    void nac_data();
    void nac();
    void buttonNumber_data();
    void buttonNumber();
    void variable();
    void cancelLeavesTheElement_data();
    void cancelLeavesTheElement();
    void sharedLook_data();
    void sharedLook();

private:
    // Creates a key/LED editor on the current page, already bound to the main controller.
    QWidgetDefineKeyLed* keyLed();

    // Lives from initTestCase to cleanupTestCase, so database changes carry over from one test to
    // the next.
    FixtureProject* m_fixture = nullptr;
    // Parent and owner of the editors a test creates; valid only between init and cleanup.
    QWidget* m_page = nullptr;
};

void tst_QWidgetElementEditors::initTestCase()
{
    m_fixture = new FixtureProject;
    QVERIFY(m_fixture->isValid());
    // Key panel 1 of the main controller: key 1 is a zone key (fixture), key 2
    // a linkage key, key 3 a device key, LED 1 an action LED. Key panel 2:
    // key 1 is a broadcast key, every LED is taken but LED 40.
    const auto set = [](int zcb, int type, int from, int to, int keyType) {
        // The values are bound in the order of the question marks, so keyType comes first although
        // it is the last parameter. The range includes both ends: set(2, LED, 1, 39, HK_FAN)
        // leaves LED 40 untouched.
        return TempProject::exec(QStringLiteral("update KeyInfo set KeyType = ? where ControllerID = 1 and PanelNo = ? "
                                                "and Type = ? and KeyNo between ? and ?"),
                                 {keyType, zcb, type, from, to});
    };
    QVERIFY(set(1, KEY, 2, 2, HK_LINKAGE));
    QVERIFY(set(1, KEY, 3, 3, HK_DEVICE));
    QVERIFY(set(1, LED, 1, 1, HK_ACTION));
    QVERIFY(set(2, KEY, 1, 1, HK_BROADCAST));
    QVERIFY(set(2, LED, 1, 39, HK_FAN));
}

void tst_QWidgetElementEditors::cleanupTestCase()
{
    delete m_fixture;
}

// The page has to be shown because the editors are its children: isVisible() on a child stays
// false while an ancestor is hidden, whatever the editor does.
void tst_QWidgetElementEditors::init()
{
    m_page = new QWidget;
    m_page->resize(1000, 800);
    m_page->show();
}

void tst_QWidgetElementEditors::cleanup()
{
    // Deleting the page deletes the editors parented to it, so the tests never delete them
    // themselves.
    delete m_page;
    m_page = nullptr;
}

QWidgetDefineKeyLed* tst_QWidgetElementEditors::keyLed()
{
    auto* editor = new QWidgetDefineKeyLed(m_page);
    // This fills the panel list, which can be read before any element is set. It comes before
    // setElement, which selects from that list.
    editor->setPanelId(FixtureProject::MainId);
    return editor;
}

void tst_QWidgetElementEditors::keyLedOffersFreeKeysOnly()
{
    QWidgetDefineKeyLed* editor = keyLed();
    QComboBoxEx* panels = child<QComboBoxEx>(editor, "comboBox_panelNo");
    QComboBoxEx* keys = child<QComboBoxEx>(editor, "comboBox_keyNo");
    QCOMPARE(comboTexts(panels), (QStringList{"1", "2"}));
    // The item data holds the panel number itself, not the row: row 1 is panel 2.
    QCOMPARE(panels->itemData(1).toInt(), 2);

    editor->setElement(element(900, "1", "4"));
    // Keys 1 and 3 are missing as zone and device keys, while key 2 stays although it is a linkage
    // key: that type does not count as taken here.
    QCOMPARE(comboTexts(keys), numbers(2, 20, {3}));
    QCOMPARE(keys->currentText(), QStringLiteral("4"));
    QCOMPARE(child<QLabel>(editor, "labSetTitle")->text(), QStringLiteral("BUTTON"));
    // The editor has not been shown yet, so isVisible() would be false in any case. isVisibleTo()
    // tells whether the part would appear along with the editor.
    QVERIFY(!child<QWidget>(editor, "widget_ledStatus")->isVisibleTo(editor));
    // The pop-up shrinks when the LED part is hidden: 181 for a key against 301 for an LED, a
    // difference of 120.
    QCOMPARE(editor->height(), 181);

    editor->setElement(element(901, "1", "5", 2, "3"));
    // The same editor switches from keys to LEDs with the element's kind. Only LED 1 is left out,
    // as the action LED.
    QCOMPARE(comboTexts(keys), numbers(2, 40));
    QCOMPARE(keys->itemData(0).toInt(), 2);
    QCOMPARE(child<QLabel>(editor, "labSetTitle")->text(), QStringLiteral("LED"));
    QVERIFY(child<QWidget>(editor, "widget_color")->isVisibleTo(editor));
    QCOMPARE(editor->height(), 301);

    // The panel list was read once: a key panel added later is not offered.
    QVERIFY(TempProject::exec("insert into PanelInfo (controllerId, panelNo, panelType) values (1, 3, 3)"));
    editor->setElement(element(900, "0", "0"));
    QCOMPARE(comboTexts(panels), (QStringList{"1", "2"}));
    // The database is shared with the tests that follow, so the extra panel must go before they
    // read the panel list.
    QVERIFY(TempProject::exec("delete from PanelInfo where controllerId = 1 and panelNo = 3"));
}

// Panel 0 and key 0 match no entry, so the editor falls back to the first panel and its first free
// key. That is key 2, as key 1 is a zone key, and OK writes this preselection without further
// input.
void tst_QWidgetElementEditors::keyLedFreshElement()
{
    QWidgetDefineKeyLed* editor = keyLed();
    FEPtr e = element(900, "0", "0");
    editor->setElement(e);
    editor->show();
    QCOMPARE(child<QComboBoxEx>(editor, "comboBox_panelNo")->currentText(), QStringLiteral("1"));
    QCOMPARE(child<QComboBoxEx>(editor, "comboBox_keyNo")->currentText(), QStringLiteral("2"));
    QSignalSpy spy(editor, &QWidgetPopup::sendOk);
    click(editor, "btn_ok");
    QCOMPARE(spy.count(), 1);
    // The signal's argument tells how the pop-up was closed: true for OK, false for cancel.
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QVERIFY(!editor->isVisible());
    QCOMPARE(e->strZone0, QStringLiteral("1"));
    QCOMPARE(e->strDevNum0, QStringLiteral("2"));
    // A key has neither state nor colour, so OK leaves both members as they were.
    QCOMPARE(e->nState, 0);
    QCOMPARE(e->strDelayTime, QString());
}

void tst_QWidgetElementEditors::keyLedChoosesAnotherPanel()
{
    QWidgetDefineKeyLed* editor = keyLed();
    FEPtr e = element(900, "1", "2");
    editor->setElement(e);
    editor->show();
    QComboBoxEx* panels = child<QComboBoxEx>(editor, "comboBox_panelNo");
    QComboBoxEx* keys = child<QComboBoxEx>(editor, "comboBox_keyNo");
    // Through the grid pop-up, as the user picks it.
    panels->showPopup();
    // Selecting a row in the grid is not enough; the choice is taken over with the grid's own OK
    // button. Row 1 is panel 2.
    panels->listView()->setCurrentRow(1);
    QTest::mouseClick(panels->okButton(), Qt::LeftButton);
    QCOMPARE(panels->currentText(), QStringLiteral("2"));
    // The key list follows the panel: on panel 2 only key 1, the broadcast key, is missing, and
    // key 3 is free again.
    QCOMPARE(comboTexts(keys), numbers(2, 20));
    keys->setCurrentIndex(keys->findText("7"));
    click(editor, "btn_ok");
    QCOMPARE(e->strZone0, QStringLiteral("2"));
    QCOMPARE(e->strDevNum0, QStringLiteral("7"));
}

// An LED keeps its state in nState, with 1 for Blink and 2 for Steady, and its colour code in
// strDelayTime. Starting from 2 and "3", choosing Blink and red must write 1 and "1" while the LED
// number stays 5.
void tst_QWidgetElementEditors::ledStateAndColour()
{
    QWidgetDefineKeyLed* editor = keyLed();
    FEPtr e = element(901, "1", "5", 2, "3");
    editor->setElement(e);
    editor->show();
    QComboBox* state = child<QComboBox>(editor, "comboBox_ledStatus");
    QCOMPARE(state->currentText(), QStringLiteral("Steady"));
    QVERIFY(child<QRadioButton>(editor, "radioButton_green")->isChecked());
    state->setCurrentIndex(state->findText("Blink"));
    click(editor, "radioButton_red");
    click(editor, "btn_ok");
    QCOMPARE(e->nState, 1);
    QCOMPARE(e->strDelayTime, QStringLiteral("1"));
    QCOMPARE(e->strDevNum0, QStringLiteral("5"));

    // Colour codes against the form's order: red 1, yellow 2, green 3.
    const QList<QPair<QString, QString>> colours = {{"1", "radioButton_red"}, {"2", "radioButton_yellow"},
                                                    {"3", "radioButton_green"}};
    // One editor serves all three colours, so each round also checks that setElement replaces the
    // previous selection. It needs show() again because OK hid it.
    for (const auto& c : colours) {
        FEPtr led = element(901, "1", "5", 1, c.first);
        editor->setElement(led);
        QVERIFY2(child<QRadioButton>(editor, qPrintable(c.second))->isChecked(), qPrintable(c.second));
        editor->show();
        click(editor, "btn_ok");
        QCOMPARE(led->strDelayTime, c.first);
    }
}

void tst_QWidgetElementEditors::keyLedWithoutAFreeKey()
{
    // Takes LED 40, the last free one on panel 2, so the editor has nothing to offer.
    QVERIFY(TempProject::exec("update KeyInfo set KeyType = 2 where ControllerID = 1 and PanelNo = 2 and Type = 1 "
                              "and KeyNo = 40"));
    QWidgetDefineKeyLed* editor = keyLed();
    FEPtr e = element(901, "2", "0", 2, "1");
    const QString before = fields(e);
    editor->setElement(e);
    editor->show();
    QCOMPARE(child<QComboBoxEx>(editor, "comboBox_keyNo")->count(), 0);
    QSignalSpy spy(editor, &QWidgetPopup::sendOk);
    click(editor, "btn_ok");
    // With no key selected OK is refused: no signal, the pop-up stays open and the element keeps
    // its values.
    QCOMPARE(spy.count(), 0);
    QVERIFY(editor->isVisible());
    QCOMPARE(fields(e), before);
    // Frees LED 40 again for the tests that follow.
    QVERIFY(TempProject::exec("update KeyInfo set KeyType = 0 where ControllerID = 1 and PanelNo = 2 and Type = 1 "
                              "and KeyNo = 40"));
}

void tst_QWidgetElementEditors::nac_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("delay");
    QTest::addColumn<QString>("shownAction");
    QTest::addColumn<bool>("delayShown");
    QTest::addColumn<QString>("choose");        // action to choose, empty to leave
    QTest::addColumn<QString>("type");          // delay to type, or "-" to leave
    QTest::addColumn<int>("writtenState");
    QTest::addColumn<QString>("writtenDelay");
    QTest::newRow("Start, empty delay") << 7 << "" << "Start" << true << "" << "-" << 7 << "0";
    QTest::newRow("Start, delay kept") << 7 << "30" << "Start" << true << "" << "-" << 7 << "30";
    QTest::newRow("Start, delay typed") << 7 << "30" << "Start" << true << "" << "120" << 7 << "120";
    // The old delay of 30 is dropped along with Start; going to Stop writes 0.
    QTest::newRow("switched to Stop") << 7 << "30" << "Start" << true << "Stop" << "-" << 6 << "0";
    QTest::newRow("Stop") << 6 << "5" << "Stop" << false << "" << "-" << 6 << "0";
    // State 3 matches neither action, so nothing is selected and the delay is hidden. OK still
    // closes the editor and writes state 0 with delay 0.
    QTest::newRow("unknown state") << 3 << "5" << "" << false << "" << "-" << 0 << "0";
}

void tst_QWidgetElementEditors::nac()
{
    QFETCH(int, state);
    QFETCH(QString, delay);
    QFETCH(QString, shownAction);
    QFETCH(bool, delayShown);
    QFETCH(QString, choose);
    QFETCH(QString, type);
    QFETCH(int, writtenState);
    QFETCH(QString, writtenDelay);
    auto* editor = new QWidgetDefineNAC(m_page);
    FEPtr e = element(905, QString(), QString(), state, delay);
    editor->setElement(e);
    editor->show();
    QComboBox* action = child<QComboBox>(editor, "comboBox_state");
    QLineEdit* field = child<QLineEdit>(editor, "lineEdit_delay");
    QCOMPARE(action->currentText(), shownAction);
    QCOMPARE(field->isVisible(), delayShown);
    QCOMPARE(child<QLabel>(editor, "label_delay")->isVisible(), delayShown);
    // The checks in this branch hold for Stop only, the one action the table chooses: the delay
    // field disappears and is reset to 0.
    if (!choose.isEmpty()) {
        action->setCurrentIndex(action->findText(choose));
        QVERIFY(!field->isVisible());
        QCOMPARE(field->text(), QStringLiteral("0"));
    }
    // A dash marks "leave alone". The field is cleared first because keyClicks types into the
    // existing text and would not replace the 30.
    if (type != "-") {
        field->clear();
        QTest::keyClicks(field, type);
    }
    QSignalSpy spy(editor, &QWidgetPopup::sendOk);
    click(editor, "pButton_ok");
    QCOMPARE(spy.count(), 1);
    QCOMPARE(e->nState, writtenState);
    QCOMPARE(e->strDelayTime, writtenDelay);
    QCOMPARE(e->strZone0, QString());
}

void tst_QWidgetElementEditors::buttonNumber_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("written");
    // Stored numbers are matched by value and written back with two digits, so "2" becomes "02".
    QTest::newRow("2") << "2" << "02" << "02";
    QTest::newRow("01") << "01" << "01" << "01";
    QTest::newRow("3") << "3" << "03" << "03";
    // A number outside the list selects nothing, and OK then overwrites the stored "4" with an
    // empty string.
    QTest::newRow("4") << "4" << "" << "";
    QTest::newRow("empty") << "" << "" << "";
}

void tst_QWidgetElementEditors::buttonNumber()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, written);
    auto* editor = new QWidgetSetButtonNo(m_page);
    FEPtr e = element(902, QString(), stored);
    editor->setElement(e);
    editor->show();
    QCOMPARE(child<QComboBox>(editor, "comb_no")->currentText(), shown);
    QSignalSpy spy(editor, &QWidgetPopup::sendOk);
    click(editor, "pButton_ok");
    // Unlike the key/LED and variable editors, this one accepts OK with nothing selected, so the
    // signal is expected in each row.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(e->strDevNum0, written);
    QVERIFY(!editor->isVisible());
}

void tst_QWidgetElementEditors::variable()
{
    auto* editor = new QWidgetFormulaVariable(m_page);
    FEPtr e = element(953, QString(), QString());
    editor->setElement(e);
    editor->show();
    QLineEdit* name = child<QLineEdit>(editor, "lineEdit_name");
    QLabel* err = child<QLabel>(editor, "label_err");
    QCOMPARE(name->text(), QString());
    QSignalSpy spy(editor, &QWidgetPopup::sendOk);
    // An empty name is refused: the message appears, no signal is sent and the pop-up stays open
    // for another try.
    click(editor, "pButton_ok");
    QCOMPARE(err->text(), QStringLiteral("Name Is Empty"));
    QCOMPARE(spy.count(), 0);
    QVERIFY(editor->isVisible());

    // Digits only, five at most.
    QTest::keyClicks(name, "12a34567");
    QCOMPARE(name->text(), QStringLiteral("12345"));
    click(editor, "pButton_ok");
    QCOMPARE(spy.count(), 1);
    QCOMPARE(e->strZone0, QStringLiteral("12345"));
    QVERIFY(!editor->isVisible());

    // The message stays until the next element.
    FEPtr next = element(953, "77", QString());
    editor->setElement(next);
    QCOMPARE(err->text(), QString());
    QCOMPARE(name->text(), QStringLiteral("77"));
}

void tst_QWidgetElementEditors::cancelLeavesTheElement_data()
{
    QTest::addColumn<QString>("editor");
    QTest::newRow("key") << "key";
    QTest::newRow("LED") << "led";
    QTest::newRow("NAC") << "nac";
    QTest::newRow("button") << "button";
    QTest::newRow("variable") << "variable";
}

// Each branch sets up one editor and changes its inputs; the common part then cancels. Cancel must
// still send sendOk, with false, so the receiver learns that the pop-up has closed.
void tst_QWidgetElementEditors::cancelLeavesTheElement()
{
    QFETCH(QString, editor);
    QWidgetPopup* popup = nullptr;
    FEPtr e;
    if (editor == "key" || editor == "led") {
        QWidgetDefineKeyLed* keys = keyLed();
        e = editor == "key" ? element(900, "1", "4") : element(901, "1", "6", 2, "3");
        keys->setElement(e);
        // Index 0 is number 2 in both cases, so the selection moves away from key 4 or LED 6. The
        // LED inputs below exist for a key as well, just hidden.
        child<QComboBox>(keys, "comboBox_keyNo")->setCurrentIndex(0);
        child<QComboBox>(keys, "comboBox_ledStatus")->setCurrentIndex(1);
        child<QRadioButton>(keys, "radioButton_red")->setChecked(true);
        popup = keys;
    } else if (editor == "nac") {
        auto* nac = new QWidgetDefineNAC(m_page);
        e = element(904, "", "", 7, "15");
        nac->setElement(e);
        child<QComboBox>(nac, "comboBox_state")->setCurrentIndex(1);
        popup = nac;
    } else if (editor == "button") {
        auto* button = new QWidgetSetButtonNo(m_page);
        e = element(902, "", "01");
        button->setElement(e);
        child<QComboBox>(button, "comb_no")->setCurrentIndex(2);
        popup = button;
    } else {
        auto* variable = new QWidgetFormulaVariable(m_page);
        e = element(953, "12", "");
        variable->setElement(e);
        child<QLineEdit>(variable, "lineEdit_name")->setText("99");
        popup = variable;
    }
    const QString before = fields(e);
    popup->show();
    QSignalSpy spy(popup, &QWidgetPopup::sendOk);
    // The forms name their cancel button in two ways. Plain findChild is used because child()
    // would warn about the first name even when the second one matches.
    QAbstractButton* cancel = popup->findChild<QAbstractButton*>("btn_cancel");
    if (!cancel)
        cancel = popup->findChild<QAbstractButton*>("pButton_cancel");
    QVERIFY(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QVERIFY(!popup->isVisible());
    QCOMPARE(fields(e), before);
}

void tst_QWidgetElementEditors::sharedLook_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("draggable");
    QTest::addColumn<int>("cellWidth");      // of its grid combo boxes, 0 without
    QTest::newRow("device") << "device" << "labSetTitle" << true << 170;
    QTest::newRow("key/LED") << "keyLed" << "labSetTitle" << true << 140;
    QTest::newRow("NAC") << "nac" << "labSetTitle" << true << 0;
    QTest::newRow("timer") << "timer" << "labTitle" << true << 0;
    QTest::newRow("button") << "button" << "labTitle" << false << 0;
    QTest::newRow("variable") << "variable" << "labSetTitle" << false << 0;
    QTest::newRow("copy") << "copy" << "labSetTitle" << false << 0;
}

// Checks the common look on newly built editors, without setElement, so it must come from
// construction alone. Only the copy editor needs a formula to be created.
void tst_QWidgetElementEditors::sharedLook()
{
    QFETCH(QString, editor);
    QFETCH(QString, title);
    QFETCH(bool, draggable);
    QFETCH(int, cellWidth);
    QWidgetPopup* popup = nullptr;
    if (editor == "device")
        popup = new QWidgetDefineElement(m_page);
    else if (editor == "keyLed")
        popup = keyLed();
    else if (editor == "nac")
        popup = new QWidgetDefineNAC(m_page);
    else if (editor == "timer")
        popup = new QWidgetSetTimer(m_page);
    else if (editor == "button")
        popup = new QWidgetSetButtonNo(m_page);
    else if (editor == "variable")
        popup = new QWidgetFormulaVariable(m_page);
    else
        popup = new QWidgetCopyFormula(m_page, FormulaPtr(new Formula));
    QLabel* strip = popup->findChild<QLabel*>(title);
    QVERIFY(strip);
    QCOMPARE(strip->styleSheet(), QStringLiteral("background-color: rgba(44, 181, 255, 180);"));
    QCOMPARE(strip->font().pointSize(), 14);
    QCOMPARE(strip->alignment(), Qt::AlignCenter);
    QCOMPARE(popup->isDraggable(), draggable);
    // A pop-up of a page, not a window of its own.
    QVERIFY(!popup->isWindow());
    for (QComboBoxEx* grid : popup->findChildren<QComboBoxEx*>())
        QCOMPARE(grid->itemWidth(), cellWidth);
    // The loop above passes when it finds no grid combo box. This line closes that gap: a width of
    // 0 is allowed only for an editor without any, and 170 or 140 requires at least one.
    QCOMPARE(popup->findChildren<QComboBoxEx*>().isEmpty(), cellWidth == 0);
    // The pictures the forms name come with every pop-up.
    for (const char* picture : {":/ico/Ico/add.png", ":/ico/Ico/del.png", ":/qov/ico/down-arrow.png"})
        QVERIFY2(!QPixmap(QString::fromLatin1(picture)).isNull(), picture);
}

// The test class is declared in a .cpp file, so its moc output has to be included below, after the
// class definition.
QTEST_MAIN(tst_QWidgetElementEditors)
#include "tst_QWidgetElementEditors.moc"
