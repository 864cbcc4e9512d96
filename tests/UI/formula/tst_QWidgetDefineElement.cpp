/*
 * Tests the form that sets one element of a formula: zone and device, an optional range end, step,
 * state, delay and neighbours. Two static functions are tested alone on a Choice, isDlgCompliance
 * for the verdict and getDlgZoneDevNum for the texts to store. The other tests load an element
 * with setElement, act on the widgets and look at the form or at the element after OK. The element
 * is written when OK is accepted; a refusal with a text in label_err, or Cancel, leaves it as it
 * was. Each test gets a new page and form, while the project and its devices are shared by all.
 */
#include "Screenshot.h"
#include "FixtureProject.h"
#include "FormulaFixtures.h"
#include "WidgetTexts.h"

#include "Ex/QComboBoxEx.h"
#include "UI/formula/QWidgetDefineElement.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

typedef QWidgetDefineElement::Choice Choice;

// Makes an element as it is stored: an empty zone or device stands for "All" or "Any 1", and a
// second zone makes it a range.
FEPtr element(int devType, bool out, const QString& z0 = QString(), const QString& d0 = QString(),
              const QString& z1 = QString(), const QString& d1 = QString(), int state = 0)
{
    // The state comes last in this helper but second in item(), so the arguments change places
    // here.
    FEPtr e = FormulaFixtures::item(devType, state, z0, d0, z1, d1);
    e->bOut = out;
    return e;
}

// The form's texts: zone0, dev0, zone1, dev1 and, when given, the step.
Choice choice(const QStringList& texts, bool range)
{
    // value() gives an empty text past the end of the list, so a list of four leaves the step
    // empty. Members not set here keep their defaults; compliance() fills in those it needs.
    Choice c;
    c.zone0 = texts.value(0);
    c.dev0 = texts.value(1);
    c.zone1 = texts.value(2);
    c.dev1 = texts.value(3);
    c.step = texts.value(4);
    c.bRange = range;
    return c;
}

// One string in the order zone0|dev0|zone1|dev1|step|state|delay|neighbours.
// "000001||000003||0|7|0|0" is thus zones 1 to 3 without devices or step, in state 7, with delay
// "0" and no neighbours. An empty delay and a delay of "0" look different on purpose of the
// comparison.
QString fields(const FEPtr& e)
{
    return QStringList{e->strZone0, e->strDevNum0, e->strZone1, e->strDevNum1, QString::number(e->nStep),
                       QString::number(e->nState), e->strDelayTime, QString::number(e->nNeighborCount)}
        .join(QLatin1Char('|'));
}

// Pairs each text with the code stored as item data, such as "Start=7", because the same code has
// different texts on the two sides.
QStringList states(QComboBox* combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << QStringLiteral("%1=%2").arg(combo->itemText(i)).arg(combo->itemData(i).toInt());
    return list;
}

} // namespace

class tst_QWidgetDefineElement : public QObject
{
    Q_OBJECT
private slots:
    // initTestCase and cleanupTestCase run once around all tests, init and cleanup around each
    // test and each data row.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void compliance_data();
    void compliance();
    void composition_data();
    void composition();
    void okWrites_data();
    void okWrites();
    void stateList_data();
    void stateList();
    void zoneAndDeviceLists();
    void delayTyping();
    void delayOnlyWithStart();
    void heightAfterShow_data();
    void heightAfterShow();
    void cancelLeavesTheElement();
    void typedZone_data();
    void typedZone();

private:
    // Looks in the current form, so it works from init() to cleanup(). An unknown name gives a
    // null pointer.
    QComboBoxEx* combo(const char* name) const { return m_editor->findChild<QComboBoxEx*>(name); }
    template <class T> T* w(const char* name) const { return m_editor->findChild<T*>(name); }
    // Chooses an entry by its text and fails with the list of entries when it is not there. The
    // check leaves just pick(), so the calling test runs on.
    void pick(const char* name, const QString& text) const;

    // Lives for the whole run, since the forms read their zones and devices from its database.
    FixtureProject* m_fixture = nullptr;
    // Renewed for each test. The page owns the form, so the form is not deleted separately.
    QWidget* m_page = nullptr;
    QWidgetDefineElement* m_editor = nullptr;
};

void tst_QWidgetDefineElement::initTestCase()
{
    m_fixture = new FixtureProject;
    QVERIFY(m_fixture->isValid());
    // Devices beyond the fixture's: detectors in zones 3 to 6 (numbers 3, 7
    // and 10 in zone 5) and an output module number 4 in zone 2.
    struct Row { const char* zone; int number; int type; const char* text; };
    const QList<Row> rows = {{"000003", 1, 1, "Hall"},      {"000004", 1, 1, "Kitchen"},
                             {"000005", 3, 1, "Office A"},  {"000005", 7, 1, "Office B"},
                             {"000005", 10, 1, "Office C"}, {"000006", 1, 1, "Attic"},
                             {"000002", 4, 6, "Door release"}};
    int address = 200;
    // The address is raised before use, so the seven devices get 201 to 207. If an insert fails,
    // QVERIFY leaves initTestCase and Qt Test runs none of the tests.
    for (const Row& r : rows) {
        QVERIFY(TempProject::exec(QStringLiteral("insert into DeviceInfo (ControllerID, LoopId, DevOneCode, type, "
                                                 "ZoneNo, ZoneLocalNo, DeviceType, Description) "
                                                 "values (1, 5, ?, 0, ?, ?, ?, ?)"),
                                  {++address, r.zone, r.number, r.type, r.text}));
    }
}

void tst_QWidgetDefineElement::cleanupTestCase()
{
    delete m_fixture;
}

void tst_QWidgetDefineElement::init()
{
    m_page = new QWidget;
    m_page->resize(1000, 800);
    m_editor = new QWidgetDefineElement(m_page);
    // A child counts as visible just while its parents are, so the page is shown here and the
    // tests need to call show() on the form alone.
    m_page->show();
}

void tst_QWidgetDefineElement::cleanup()
{
    // Takes the form with it as a child; clearing both pointers keeps a later use from reaching
    // freed widgets.
    delete m_page;
    m_page = nullptr;
    m_editor = nullptr;
}

void tst_QWidgetDefineElement::pick(const char* name, const QString& text) const
{
    QComboBoxEx* c = combo(name);
    const int index = c->findText(text);
    QVERIFY2(index >= 0, qPrintable(QStringLiteral("%1 has no %2: %3").arg(name, text, comboTexts(c).join(','))));
    c->setCurrentIndex(index);
}

void tst_QWidgetDefineElement::compliance_data()
{
    QTest::addColumn<QStringList>("texts");     // zone0, dev0, zone1, dev1, step
    QTest::addColumn<bool>("range");
    QTest::addColumn<bool>("neighbor");
    QTest::addColumn<bool>("out");
    QTest::addColumn<int>("formulaType");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("status");
    const QStringList none;
    // Neighbours go with exactly one whole zone. The same flag with device 004 or with all zones
    // gives STATUS_ERRNEIGHBOR in the rows below.
    QTest::newRow("whole zone, neighbour") << QStringList{"000002", "All", "", "", "0"} << false << true << true << 1 << 7 << int(STATUS_OK);
    QTest::newRow("one device, neighbour") << QStringList{"000002", "004", "", "", "0"} << false << true << true << 1 << 7 << int(STATUS_ERRNEIGHBOR);
    QTest::newRow("one device") << QStringList{"000002", "004", "", "", "0"} << false << false << true << 1 << 7 << int(STATUS_OK);
    QTest::newRow("all zones, neighbour") << QStringList{"All", "All", "", "", "0"} << false << true << true << 1 << 7 << int(STATUS_ERRNEIGHBOR);
    // Device 1 to device 99 over several zones is taken as whole zones. It passes although 5 zones
    // do not divide by the step 7 and state 8 is refused for other cause ranges, so this pair is
    // let through ahead of those checks.
    QTest::newRow("zone 1 dev 1 to zone 5 dev 99") << QStringList{"000001", "001", "000005", "099", "7"} << true << false << false << 100 << 8 << int(STATUS_OK);
    // Inside one zone both ends must name a device or neither may; "All" with 007 is half a range.
    QTest::newRow("All to 7 in one zone") << QStringList{"000005", "All", "000005", "007", "0"} << true << false << true << 6 << 7 << int(STATUS_DEVINCOMPLETE);
    // A step counts zones, so it has no meaning when both ends lie in the same zone.
    QTest::newRow("step inside one zone") << QStringList{"000005", "All", "000005", "All", "2"} << true << false << false << 100 << 1 << int(STATUS_ZONESTEPERR);
    // Between different zones a device number at one end is not accepted, apart from the 1 to 99
    // case above.
    QTest::newRow("zones with a device") << QStringList{"000001", "003", "000004", "All", "0"} << true << false << false << 100 << 1 << int(STATUS_ZONEINCOMPLETE);
    // The zones are counted with both ends: 1 to 4 makes 4, and 4 % 3 = 1 does not match. In the
    // next row 1 to 6 makes 6, and 6 % 3 = 0 does.
    QTest::newRow("1 to 4 step 3") << QStringList{"000001", "Any 1", "000004", "Any 1", "3"} << true << false << false << 100 << 1 << int(STATUS_SETP_NOT_MATCH);
    QTest::newRow("1 to 6 step 3") << QStringList{"000001", "Any 1", "000006", "Any 1", "3"} << true << false << false << 100 << 1 << int(STATUS_OK);
    // Code 8 is Start for a cause but Enable for an effect, as stateList shows. The same range of
    // zones therefore fails here and passes in the next row.
    QTest::newRow("Mix cause Start over zones") << QStringList{"000001", "Any 1", "000006", "Any 1", "0"} << true << false << false << 100 << 8 << int(STATUS_STARTSTEPERR);
    QTest::newRow("Mix effect Start over zones") << QStringList{"000001", "All", "000006", "All", "0"} << true << false << true << 100 << 8 << int(STATUS_OK);
    // A descending range is accepted because the ends are put in order when the texts are
    // composed, see "zones swapped" below.
    QTest::newRow("zones 3 to 1") << QStringList{"000003", "All", "000001", "All", "0"} << true << false << true << 6 << 7 << int(STATUS_OK);
}

void tst_QWidgetDefineElement::compliance()
{
    QFETCH(QStringList, texts);
    QFETCH(bool, range);
    QFETCH(bool, neighbor);
    QFETCH(bool, out);
    QFETCH(int, formulaType);
    QFETCH(int, state);
    QFETCH(int, status);
    Choice c = choice(texts, range);
    c.bNeighbor = neighbor;
    c.bOut = out;
    c.formulaType = static_cast<unsigned char>(formulaType);
    c.state = state;
    QCOMPARE(int(QWidgetDefineElement::isDlgCompliance(c)), status);
}

void tst_QWidgetDefineElement::composition_data()
{
    QTest::addColumn<QStringList>("texts");     // zone0, dev0, zone1, dev1
    QTest::addColumn<bool>("range");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("expected");  // Zone0, Dev0, Zone1, Dev1
    // "All" and "Any 1" are both stored as an empty text, so the stored form does not tell them
    // apart.
    QTest::newRow("All") << QStringList{"All", "All", "", ""} << false << 2 << QStringList{"", "", "", ""};
    QTest::newRow("zone, Any 1") << QStringList{"000001", "Any 1", "", ""} << false << 2 << QStringList{"000001", "", "", ""};
    // The zone is padded to six digits, and the device number takes the width that is passed in:
    // 004 becomes 04 for a width of 2.
    QTest::newRow("one device, type width") << QStringList{"12", "004", "", ""} << false << 2 << QStringList{"000012", "04", "", ""};
    // Without the range flag the second zone and device are dropped even when their texts are
    // filled.
    QTest::newRow("hidden range ignored") << QStringList{"000002", "004", "000009", "009"} << false << 3 << QStringList{"000002", "004", "", ""};
    QTest::newRow("zones swapped") << QStringList{"000003", "All", "000001", "All"} << true << 2 << QStringList{"000001", "", "000003", ""};
    // Within one zone the second zone stays empty, and the second device alone marks the range.
    // The lower device comes first, so 010 to 003 is stored as 03 and 10.
    QTest::newRow("devices swapped") << QStringList{"000005", "010", "000005", "003"} << true << 2 << QStringList{"000005", "03", "", "10"};
    // From "All" to "All" in the same zone is just that zone, so nothing is left of the range.
    QTest::newRow("whole zone") << QStringList{"000005", "All", "000005", "All"} << true << 2 << QStringList{"000005", "", "", ""};
    // Starting at device 1 and ending at 99 means whole zones, so both device numbers are dropped.
    QTest::newRow("1/1 to 5/99") << QStringList{"000001", "001", "000005", "099"} << true << 2 << QStringList{"000001", "", "000005", ""};
    // The upper end need not be exactly 99, as 120 gives the same result. Unlike "All" to "All",
    // this keeps the second zone although it equals the first.
    QTest::newRow("same zone 1/1 to 1/99") << QStringList{"000001", "001", "000001", "120"} << true << 2 << QStringList{"000001", "", "000001", ""};
    // A range from a device to itself keeps its second number and so stays a range.
    QTest::newRow("equal devices") << QStringList{"000005", "007", "000005", "007"} << true << 3 << QStringList{"000005", "007", "", "007"};
}

void tst_QWidgetDefineElement::composition()
{
    QFETCH(QStringList, texts);
    QFETCH(bool, range);
    QFETCH(int, width);
    QFETCH(QStringList, expected);
    const Choice c = choice(texts, range);
    const QHash<QString, QString> got = QWidgetDefineElement::getDlgZoneDevNum(c, width);
    QCOMPARE((QStringList{got.value("Zone0"), got.value("Dev0"), got.value("Zone1"), got.value("Dev1")}), expected);
    // The four keys are present even when their texts are empty; value() alone would not show a
    // missing one.
    QCOMPARE(got.size(), 4);
}

void tst_QWidgetDefineElement::okWrites_data()
{
    QTest::addColumn<int>("formulaType");
    QTest::addColumn<bool>("out");
    QTest::addColumn<int>("devType");
    QTest::addColumn<QStringList>("choice");    // zone0, dev0, [zone1, dev1] (a range when four)
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("state");             // code to choose, -1 to leave
    QTest::addColumn<bool>("neighbor");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("written");       // fields() after OK, when accepted
    QTest::addColumn<QString>("stepAfter");

    // An effect is stored with the delay "0" and a cause with an empty one, which is why the
    // written texts of the two sides end differently.
    QTest::newRow("effect on All") << 1 << true << 6 << QStringList{"All", "All"} << "0" << 7 << false
                                   << "" << "||||0|7|0|0" << "0";
    // State -1 leaves the state that the element was loaded with, here 1.
    QTest::newRow("cause zone 1, Any 1") << 1 << false << 1 << QStringList{"000001", "Any 1"} << "0" << -1 << false
                                         << "" << "000001||||0|1||0" << "0";
    QTest::newRow("zones 3 to 1 swapped") << 6 << true << 6 << QStringList{"000003", "All", "000001", "All"} << "0" << 7
                                          << false << "" << "000001||000003||0|7|0|0" << "0";
    // The lower device is stored first and the second zone stays empty. In this project the device
    // numbers are stored with three digits.
    QTest::newRow("devices 10 to 3 in zone 5") << 100 << false << 1 << QStringList{"000005", "010", "000005", "003"}
                                               << "0" << 1 << false << "" << "000005|003||010|0|1||0" << "0";
    QTest::newRow("All to All in zone 5") << 6 << true << 6 << QStringList{"000005", "All", "000005", "All"} << "0" << 7
                                          << false << "" << "000005||||0|7|0|0" << "0";
    // STATUS_DEVINCOMPLETE reaches the user as "Not acceptable", the same text as for neighbours
    // with a single device.
    QTest::newRow("All to 7 in zone 5") << 100 << false << 1 << QStringList{"000005", "Any 1", "000005", "007"} << "0"
                                        << 1 << false << "Not acceptable" << "" << "0";
    // A refused step is set back to 0 in the field, so the last column differs from what was
    // entered. The accepted step of the next row stays at 3.
    QTest::newRow("Mix 1 to 4 step 3") << 100 << false << 1 << QStringList{"000001", "Any 1", "000004", "Any 1"} << "3"
                                       << 1 << false << "Setp Is Not Match" << "" << "0";
    QTest::newRow("Mix 1 to 6 step 3") << 100 << false << 1 << QStringList{"000001", "Any 1", "000006", "Any 1"} << "3"
                                       << 1 << false << "" << "000001||000006||3|1||0" << "3";
    QTest::newRow("Start with a step") << 100 << false << 6 << QStringList{"000001", "Any 1", "000006", "Any 1"} << "3"
                                       << 8 << false << "Start can not exist step" << "" << "0";
    // The message is the same as in the row before although no step was entered: a Start cause
    // cannot span several zones at all.
    QTest::newRow("Start over zones without step") << 100 << false << 6 << QStringList{"000001", "Any 1", "000003", "Any 1"}
                                                   << "0" << 8 << false << "Start can not exist step" << "" << "0";
    // Outside Mix a step is no error, but the element gets 0 while the field still shows 3.
    QTest::newRow("step outside Mix is not kept") << 6 << true << 6 << QStringList{"000001", "All", "000006", "All"} << "3"
                                                  << 7 << false << "" << "000001||000006||0|7|0|0" << "3";
    QTest::newRow("one device with neighbours") << 1 << true << 6 << QStringList{"000002", "004"} << "0" << 7 << true
                                                << "Not acceptable" << "" << "0";
    // The last number is the neighbour count that the test enters, stored because the whole zone
    // is addressed.
    QTest::newRow("whole zone with neighbours") << 1 << true << 6 << QStringList{"000002", "All"} << "0" << 7 << true
                                                << "" << "000002||||0|7|0|2" << "0";
    QTest::newRow("one device") << 1 << true << 6 << QStringList{"000002", "004"} << "0" << 6 << false
                                << "" << "000002|004|||0|6|0|0" << "0";
}

void tst_QWidgetDefineElement::okWrites()
{
    QFETCH(int, formulaType);
    QFETCH(bool, out);
    QFETCH(int, devType);
    QFETCH(QStringList, choice);
    QFETCH(QString, step);
    QFETCH(int, state);
    QFETCH(bool, neighbor);
    QFETCH(QString, error);
    QFETCH(QString, written);
    QFETCH(QString, stepAfter);

    FEPtr e = element(devType, out, QString(), QString(), QString(), QString(), out ? 7 : 1);
    e->nNeighborCount = 0;
    m_editor->setElement(e, static_cast<unsigned char>(formulaType));
    m_editor->show();
    // A refused OK must leave the element at exactly this text, with no field half written.
    const QString before = fields(e);

    // Four texts mean a range. The button opens the second end, which has to happen before its
    // boxes are used.
    const bool range = choice.size() == 4;
    if (range)
        QTest::mouseClick(w<QToolButton>("pButton_addRange"), Qt::LeftButton);
    // Zone before device: the device list is filled for the chosen zone, so a number such as 010
    // can be found just after its zone is set.
    pick("comboBox_zone0", choice[0]);
    pick("comboBox_dev0", choice[1]);
    if (range) {
        pick("comboBox_zone1", choice[2]);
        pick("comboBox_dev1", choice[3]);
    }
    w<QLineEdit>("lineEdit_step")->setText(step);
    if (state >= 0) {
        QComboBox* states = w<QComboBox>("comboBox_state");
        // findData gives -1 for a code that is not offered, and setting that index clears the
        // choice. The check below catches it.
        states->setCurrentIndex(states->findData(state));
        QVERIFY(states->currentIndex() >= 0);
    }
    if (neighbor) {
        QCheckBox* box = w<QCheckBox>("checkBox_neighbor");
        QVERIFY(box->isVisible());
        box->setChecked(true);
        w<QLineEdit>("lineEdit_nerghborCount")->setText("2");
    }

    QSignalSpy spy(m_editor, &QWidgetPopup::sendOk);
    QTest::mouseClick(w<QPushButton>("pButton_ok"), Qt::LeftButton);
    QCOMPARE(w<QLabel>("label_err")->text(), error);
    QCOMPARE(w<QLineEdit>("lineEdit_step")->text(), stepAfter);
    if (error.isEmpty()) {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        // An accepted OK hides the form, so the page need not do it.
        QVERIFY(!m_editor->isVisible());
        QCOMPARE(fields(e), written);
    } else {
        QCOMPARE(spy.count(), 0);
        QVERIFY(m_editor->isVisible());
        QCOMPARE(fields(e), before);
        // A refusal also takes the tick from the neighbour box.
        if (neighbor)
            QVERIFY(!w<QCheckBox>("checkBox_neighbor")->isChecked());
    }
}

void tst_QWidgetDefineElement::stateList_data()
{
    QTest::addColumn<int>("formulaType");
    QTest::addColumn<bool>("out");
    QTest::addColumn<int>("devType");
    QTest::addColumn<QStringList>("items");
    // Start and Stop go to the types that can be started. Disable and Enable are added under Mix,
    // and under Action for a device such as type 6 but not for the grouping type 94.
    QTest::newRow("effect 94 Alarm") << 1 << true << 94 << QStringList{"Start=7", "Stop=6"};
    QTest::newRow("effect 95 Mix") << 100 << true << 95 << QStringList{"Start=7", "Stop=6", "Disable=9", "Enable=8"};
    QTest::newRow("effect 94 Action") << 6 << true << 94 << QStringList{"Start=7", "Stop=6"};
    QTest::newRow("effect output Action") << 6 << true << 6 << QStringList{"Start=7", "Stop=6", "Disable=9", "Enable=8"};
    // A detector is not started, so Mix leaves it Disable and Enable, and under Alarm the list is
    // empty.
    QTest::newRow("effect detector Mix") << 100 << true << 1 << QStringList{"Disable=9", "Enable=8"};
    QTest::newRow("effect detector Alarm") << 1 << true << 1 << QStringList{};
    // An Alarm cause offers the two alarm states; Mix adds DisableAlarm and Trouble for a detector
    // in the next row.
    QTest::newRow("cause 91 Alarm") << 1 << false << 91 << QStringList{"Alarm=1", "Pre-Alarm=18"};
    QTest::newRow("cause detector Mix") << 100 << false << 1
                                        << QStringList{"Alarm=1", "Pre-Alarm=18", "DisableAlarm=55", "Trouble=3"};
    // Types differ from the common detector list: 39 has no Pre-Alarm, and 44 has DevReset at the
    // end.
    QTest::newRow("cause beam Mix") << 100 << false << 39 << QStringList{"Alarm=1", "DisableAlarm=55", "Trouble=3"};
    QTest::newRow("cause aspirating Mix") << 100 << false << 44
                                          << QStringList{"Alarm=1", "Pre-Alarm=18", "DisableAlarm=55", "Trouble=3", "DevReset=63"};
    // Code 1 reads Supervise for an input and Alarm for a detector, and 6 is Active as a cause but
    // Stop as an effect. A code can be read just together with type and side.
    QTest::newRow("cause input Mix") << 100 << false << 5 << QStringList{"Supervise=1", "Trouble=3"};
    QTest::newRow("cause output Mix") << 100 << false << 6 << QStringList{"Active=6", "Trouble=3", "Start=8"};
    QTest::newRow("cause sounder Mix") << 100 << false << 10 << QStringList{"Trouble=3"};
    QTest::newRow("cause repeater Mix") << 100 << false << 40 << QStringList{"Trouble=3"};
    // A type with no states of its own gives an empty list and no default entry.
    QTest::newRow("cause unknown type Mix") << 100 << false << 77 << QStringList{};
}

void tst_QWidgetDefineElement::stateList()
{
    QFETCH(int, formulaType);
    QFETCH(bool, out);
    QFETCH(int, devType);
    QFETCH(QStringList, items);
    // The list is filled by setElement itself, so it can be read without showing the form.
    m_editor->setElement(element(devType, out, "000001"), static_cast<unsigned char>(formulaType));
    QCOMPARE(states(w<QComboBox>("comboBox_state")), items);
    QCOMPARE(w<QLabel>("labSetTitle")->text(), out ? QStringLiteral("Effect") : QStringLiteral("Cause"));
}

void tst_QWidgetDefineElement::zoneAndDeviceLists()
{
    // Every zone that holds a device; "All" first for an effect that is no range.
    m_editor->setElement(element(1, true, "000005", "007"), FormulaType_Mix);
    QCOMPARE(comboTexts(combo("comboBox_zone0")),
             (QStringList{"All", "000001", "000002", "000003", "000004", "000005", "000006"}));
    QCOMPARE(combo("comboBox_zone0")->currentText(), QStringLiteral("000005"));
    // "All" takes index 0, so index 1 is zone 1, and its description travels as the tool tip.
    QCOMPARE(combo("comboBox_zone0")->itemData(1, Qt::ToolTipRole).toString(), QStringLiteral("Ground floor"));
    QCOMPARE(comboTexts(combo("comboBox_dev0")), (QStringList{"All", "003", "007", "010"}));
    QCOMPARE(combo("comboBox_dev0")->currentText(), QStringLiteral("007"));
    // Index 2 is device 007, behind "All" and 003.
    QCOMPARE(combo("comboBox_dev0")->itemData(2, Qt::ToolTipRole).toString(), QStringLiteral("Office B"));
    QVERIFY(combo("comboBox_dev0")->isEnabled());

    // A stored device and zone that no longer exist stay selectable and selected.
    m_editor->setElement(element(1, false, "000009", "12"), FormulaType_Alarm);
    QCOMPARE(combo("comboBox_zone0")->currentText(), QStringLiteral("000009"));
    // The device was stored as "12" but is listed as "012", so a stored number has to be padded
    // before it is looked up. Zone 9 has no devices, which leaves just the stored one behind "Any
    // 1".
    QCOMPARE(comboTexts(combo("comboBox_dev0")), (QStringList{"Any 1", "012"}));
    QCOMPARE(combo("comboBox_dev0")->currentText(), QStringLiteral("012"));
    // isVisibleTo asks whether the widget would show inside the form, so the answer does not
    // depend on the form being on the screen.
    QVERIFY(!w<QWidget>("widget_zone1")->isVisibleTo(m_editor));

    // A range opens with both ends selected and without "All".
    m_editor->setElement(element(1, true, "000003", "", "000006", ""), FormulaType_Mix);
    QVERIFY(w<QWidget>("widget_zone1")->isVisibleTo(m_editor));
    // With "All" gone the first zone moves up to index 0.
    QCOMPARE(combo("comboBox_zone0")->itemText(0), QStringLiteral("000001"));
    QCOMPARE(combo("comboBox_zone0")->currentText(), QStringLiteral("000003"));
    QCOMPARE(combo("comboBox_zone1")->currentText(), QStringLiteral("000006"));
    // The empty second device of the stored range is shown as "All", since this is an effect.
    QCOMPARE(combo("comboBox_dev1")->currentText(), QStringLiteral("All"));
    // Group off brings "All" back, Group on takes it away again.
    QTest::mouseClick(w<QToolButton>("pButton_delRange"), Qt::LeftButton);
    QCOMPARE(combo("comboBox_zone0")->itemText(0), QStringLiteral("All"));
    QVERIFY(!w<QWidget>("widget_zone1")->isVisibleTo(m_editor));
    QTest::mouseClick(w<QToolButton>("pButton_addRange"), Qt::LeftButton);
    QVERIFY(combo("comboBox_zone0")->findText("All") < 0);

    // Types that address whole zones: no device choice; type 30: no device at all.
    m_editor->setElement(element(94, true, "000005"), FormulaType_Alarm);
    // Type 94 keeps the device box in view but disabled, while type 30 below hides the box and its
    // label.
    QVERIFY(!combo("comboBox_dev0")->isEnabled());
    QVERIFY(combo("comboBox_dev0")->isVisibleTo(m_editor));
    m_editor->setElement(element(30, true, "000005"), FormulaType_Alarm);
    QVERIFY(!combo("comboBox_dev0")->isVisibleTo(m_editor));
    QVERIFY(!w<QLabel>("label_dev0")->isVisibleTo(m_editor));
    // The same form is loaded again and again, so setElement has to undo what the last element
    // left: the box disabled for type 94 is enabled again.
    QVERIFY(combo("comboBox_dev0")->isEnabled());
}

void tst_QWidgetDefineElement::delayTyping()
{
    FEPtr e = element(6, true, "000002", "004", QString(), QString(), 7);
    m_editor->setElement(e, FormulaType_Alarm);
    m_editor->show();
    QLineEdit* delay = w<QLineEdit>("lineEdit_delay");
    QVERIFY(delay->isVisible());
    delay->clear();
    // The third key would make 700, which is above the limit, so the field goes back to 70. The
    // setText below ends the same way, so text set by the program is held to the limit too, and
    // 600 is still accepted.
    QTest::keyClicks(delay, "700");
    QCOMPARE(delay->text(), QStringLiteral("70"));
    delay->setText("700");
    QCOMPARE(delay->text(), QStringLiteral("70"));
    delay->setText("600");
    QCOMPARE(delay->text(), QStringLiteral("600"));
    QTest::mouseClick(w<QPushButton>("pButton_ok"), Qt::LeftButton);
    QCOMPARE(e->strDelayTime, QStringLiteral("600"));
    QCOMPARE(e->nState, 7);
}

void tst_QWidgetDefineElement::delayOnlyWithStart()
{
    FEPtr e = element(6, true, "000002", "004", QString(), QString(), 7);
    e->strDelayTime = "45";
    m_editor->setElement(e, FormulaType_Alarm);
    m_editor->show();
    QLineEdit* delay = w<QLineEdit>("lineEdit_delay");
    QCOMPARE(delay->text(), QStringLiteral("45"));
    QVERIFY(delay->isEnabled());
    // Stop hides the delay and forgets it.
    QComboBox* states = w<QComboBox>("comboBox_state");
    states->setCurrentIndex(states->findData(6));
    QVERIFY(!delay->isVisible());
    QCOMPARE(delay->text(), QStringLiteral("0"));
    // Going back to Start does not bring back the 45. The delay was set to "0" by Stop, and that
    // is what OK writes.
    states->setCurrentIndex(states->findData(7));
    QTest::mouseClick(w<QPushButton>("pButton_ok"), Qt::LeftButton);
    QCOMPARE(e->strDelayTime, QStringLiteral("0"));

    // An element whose state is not offered: nothing chosen, the delay shows "0".
    FEPtr odd = element(6, true, "000002", "004", QString(), QString(), 42);
    odd->strDelayTime = "45";
    m_editor->setElement(odd, FormulaType_Alarm);
    QCOMPARE(states->currentIndex(), -1);
    QCOMPARE(delay->text(), QStringLiteral("0"));
    m_editor->show();
    QTest::mouseClick(w<QPushButton>("pButton_ok"), Qt::LeftButton);
    QCOMPARE(odd->nState, 0);
    QCOMPARE(odd->strDelayTime, QStringLiteral("0"));

    // A gas release takes no delay of its own.
    m_editor->setElement(element(20, true, "000002", "", QString(), QString(), 7), FormulaType_Alarm);
    // The state is Start, with which type 6 had an enabled delay, so here it is the device type
    // that disables the field.
    QVERIFY(!delay->isEnabled());
}

void tst_QWidgetDefineElement::heightAfterShow_data()
{
    QTest::addColumn<int>("formulaType");
    QTest::addColumn<bool>("out");
    QTest::addColumn<bool>("range");
    QTest::addColumn<int>("height");
    // Heights go up from 176 in steps of 65 with the parts that formula type, side and range bring
    // in. A Mix effect range has four steps: 176 + 4 * 65 = 436.
    QTest::newRow("fault cause") << 3 << false << false << 176;
    QTest::newRow("alarm cause of a detector") << 1 << false << false << 176 + 65;
    QTest::newRow("action effect") << 6 << true << false << 176 + 65;
    QTest::newRow("alarm effect") << 1 << true << false << 176 + 2 * 65;
    QTest::newRow("Mix effect range") << 100 << true << true << 176 + 4 * 65;
    QTest::newRow("Mix cause range") << 100 << false << true << 176 + 3 * 65;
}

void tst_QWidgetDefineElement::heightAfterShow()
{
    QFETCH(int, formulaType);
    QFETCH(bool, out);
    QFETCH(bool, range);
    QFETCH(int, height);
    // A second zone alone is enough for the form to open as a range.
    m_editor->setElement(element(1, out, "000001", "", range ? "000003" : ""), static_cast<unsigned char>(formulaType));
    m_editor->show();
    // Read after show(), and the frame must have followed to the same height. The inner layout
    // widget is 30 lower, for example 211 for a form of 241.
    QCOMPARE(m_editor->height(), height);
    QCOMPARE(w<QWidget>("frame_set")->height(), height);
    QCOMPARE(w<QWidget>("verticalLayoutWidget_2")->height(), height - 30);
    // currentDataTag() is a plain C string; the QByteArray makes this a comparison of text and not
    // of pointers.
    if (QTest::currentDataTag() == QByteArray("Mix effect range"))
        saveScreenshot(m_editor, QStringLiteral("tst_QWidgetDefineElement"));
}

void tst_QWidgetDefineElement::cancelLeavesTheElement()
{
    FEPtr e = element(1, true, "000005", "007", QString(), QString(), 7);
    e->strDelayTime = "12";
    e->nNeighborCount = 3;
    // Taken before setElement, so loading the form must not change the element either.
    const QString before = fields(e);
    m_editor->setElement(e, FormulaType_Mix);
    m_editor->show();
    // Zone and delay are both changed in the form, so a write before OK would show in the
    // comparison.
    pick("comboBox_zone0", "000003");
    w<QLineEdit>("lineEdit_delay")->setText("99");
    QSignalSpy spy(m_editor, &QWidgetPopup::sendOk);
    QTest::mouseClick(w<QPushButton>("pButton_cancel"), Qt::LeftButton);
    // Cancel answers with sendOk(false) and hides the form.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QVERIFY(!m_editor->isVisible());
    QCOMPARE(fields(e), before);
}

void tst_QWidgetDefineElement::typedZone_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enter");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("written");       // zone0|dev0 after OK, when accepted
    // Zone 777777 holds no device and is still accepted, so a typed zone need not be in the list.
    // The written text has no device, because the old number belonged to the old zone.
    QTest::newRow("777777") << "777777" << false << "" << "777777|";
    QTest::newRow("777777, Enter") << "777777" << true << "" << "777777|";
    QTest::newRow("zone 5") << "000005" << false << "" << "000005|";
    // Zero is refused with or without padding, and so is an empty field, though "All" is stored as
    // an empty zone.
    QTest::newRow("0") << "0" << false << "Enter a zone from 1 to 899999" << "";
    QTest::newRow("000000") << "000000" << false << "Enter a zone from 1 to 899999" << "";
    QTest::newRow("cleared") << "" << false << "Enter a zone from 1 to 899999" << "";
}

// The device list follows the zone as typed, Enter or not; there is no zone 0.
void tst_QWidgetDefineElement::typedZone()
{
    QFETCH(QString, typed);
    QFETCH(bool, enter);
    QFETCH(QString, error);
    QFETCH(QString, written);
    FEPtr e = element(1, false, "000001", "001", QString(), QString(), 1);
    m_editor->setElement(e, FormulaType_Alarm);
    m_editor->show();
    // The element starts with a device chosen; otherwise the change to "Any 1" below would prove
    // nothing.
    QCOMPARE(combo("comboBox_dev0")->currentText(), QStringLiteral("001"));
    // The zone box is editable; without that lineEdit() would be null.
    QLineEdit* zone = combo("comboBox_zone0")->lineEdit();
    zone->selectAll();
    QTest::keyClick(zone, Qt::Key_Delete);
    QTest::keyClicks(zone, typed);
    // The inline completion proposes a listed zone; the user deletes it.
    if (zone->hasSelectedText())
        QTest::keyClick(zone, Qt::Key_Delete);
    QCOMPARE(zone->text(), typed);
    if (enter)
        QTest::keyClick(zone, Qt::Key_Enter);
    // Checked before OK and for the refused texts too: the device choice follows each change of
    // the zone text, not just an accepted one.
    QCOMPARE(combo("comboBox_dev0")->currentText(), QStringLiteral("Any 1"));
    QSignalSpy spy(m_editor, &QWidgetPopup::sendOk);
    QTest::mouseClick(w<QPushButton>("pButton_ok"), Qt::LeftButton);
    QCOMPARE(w<QLabel>("label_err")->text(), error);
    QCOMPARE(spy.count(), error.isEmpty() ? 1 : 0);
    // After a refusal the element still has the zone and device it was loaded with, although the
    // form already shows "Any 1".
    QCOMPARE(e->strZone0 + QLatin1Char('|') + e->strDevNum0, error.isEmpty() ? written : QStringLiteral("000001|001"));
}

QTEST_MAIN(tst_QWidgetDefineElement)
#include "tst_QWidgetDefineElement.moc"
