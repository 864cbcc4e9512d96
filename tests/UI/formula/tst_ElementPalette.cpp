/*
 * Checks which element entries are offered as causes and effects for each formula type, and what
 * the element kinds say about their name, side and editor. The first tests pass an in-memory
 * settings table straight to CElementPalette::entries and compare texts in order. refillGroupRows
 * takes the longer way: it loads a temporary project's settings into the config singleton and
 * refills the same two tree groups several times. The kind tests need neither settings nor
 * widgets. Expected lists are put together from shared constants plus device rows, so changing one
 * constant moves several expectations at once.
 */
#include "TempProject.h"

#include "COM/config.h"
#include "UI/formula/CElementKind.h"
#include "UI/formula/CElementPalette.h"
#include "UI/formula/CElementTreeWidget.h"

#include <QTreeWidgetItem>
#include <QtTest>

namespace {

// Builds one settings record. The event type arrives as an int and is narrowed to uchar, so it has
// to stay within 0 to 255.
DevTypePtr type(int id, const QString& name, int eventType, bool canStart)
{
    DevTypePtr t(new DeviceType);
    t->id = id;
    t->strName = name;
    t->uchEventType = static_cast<uchar>(eventType);
    t->bCanStart = canStart;
    return t;
}

// Event types 1, 2, 3, 6, 7, the sounder code 10 (reporting nothing),
// start both ways, and the names that hide a type.
SysSetXmlInfo settingsFixture(int devtypeWidth = 2)
{
    // The width is the number of digits a type number is padded to in the entry text: with 2, type
    // 5 reads "05 Switch", with 3 it reads "005 Switch".
    SysSetXmlInfo s;
    s.devtypeWidth = devtypeWidth;
    // Types 11, 12 and 14 have event type 1 and can start, so only their names keep them out of
    // the lists. Type 12 shows that the word may stand inside a longer name, and type 13 that
    // lower case does not hide a type.
    for (const DevTypePtr& t : {type(1, "Smoke", 1, false), type(2, "Input", 2, false),
                                type(3, "Fault Mon", 3, false), type(5, "Switch", 6, true),
                                type(7, "Feedback", 7, false), type(10, "Sounder", 0, true),
                                type(11, "UNDEFINE", 1, true), type(12, "xUNDEFINEx", 1, true),
                                type(13, "undefine", 1, false),
                                type(14, QString::fromUtf8("未定义"), 1, true)})
        s.deviceType.insert(t->id, t);
    return s;
}

// Keeps the order of the entries, so a comparison of the result checks the sequence as well as the
// content.
QStringList texts(const QList<CElementPalette::Entry>& entries)
{
    QStringList list;
    for (const CElementPalette::Entry& e : entries)
        list << e.text;
    return list;
}

// Reads column 0 of the direct children; rows nested deeper would not show up.
QStringList rows(QTreeWidgetItem* group)
{
    QStringList list;
    for (int i = 0; i < group->childCount(); ++i)
        list << group->child(i)->text(0);
    return list;
}

// The numbers belong to the row text. "Variable" has none and stands on both sides.
const QStringList kFixedCauses = {"91 Any Detector", "92 Any Alarm", "Variable"};
const QStringList kFixedEffects = {"94 All Sounder", "95 All Sounder/Strobe", "Variable"};
// Expected in front of the fixed rows for formula type 100. refillGroupRows relies on there being
// six causes and four effects when it slices the rows.
const QStringList kMixCauses = {"Input Point", "Timer", "SelfCheck", "Reset", "ZCP Button", "Indicator Button"};
const QStringList kMixEffects = {"ZCP Led", "Alarm Output", "Sounder Output", "Fire Relay"};

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data
// supplies the rows for its namesake, which then runs once per row.
class tst_ElementPalette : public QObject
{
    Q_OBJECT
private slots:
    void entries_data()
    {
        QTest::addColumn<int>("formulaType");
        QTest::addColumn<QStringList>("causes");
        QTest::addColumn<QStringList>("effects");
        // Causes are the event types 1 and 2 plus the sounder, effects the types that can start.
        // Type 13 has event type 1 but cannot start, so it appears on the cause side alone.
        QTest::newRow("alarm") << 1 << kFixedCauses + QStringList{"01 Smoke", "02 Input", "10 Sounder", "13 undefine"}
                               << kFixedEffects + QStringList{"05 Switch", "10 Sounder"};
        // All seven visible types can be a fault cause, while the effects are the same as for an
        // alarm.
        QTest::newRow("fault") << 3
                               << kFixedCauses + QStringList{"01 Smoke", "02 Input", "03 Fault Mon", "05 Switch",
                                                             "07 Feedback", "10 Sounder", "13 undefine"}
                               << kFixedEffects + QStringList{"05 Switch", "10 Sounder"};
        // The reverse of the fault row: just the event types 6 and 7 are causes, and all seven
        // visible types are effects, even those that cannot start.
        QTest::newRow("action") << 6 << kFixedCauses + QStringList{"05 Switch", "07 Feedback"}
                                << kFixedEffects + QStringList{"01 Smoke", "02 Input", "03 Fault Mon", "05 Switch",
                                                               "07 Feedback", "10 Sounder", "13 undefine"};
        const QStringList all = {"01 Smoke", "02 Input", "03 Fault Mon", "05 Switch",
                                 "07 Feedback", "10 Sounder", "13 undefine"};
        QTest::newRow("mix") << 100 << kMixCauses + kFixedCauses + all << kMixEffects + kFixedEffects + all;
    }

    // Which device types each formula type offers on which side, in order.
    void entries()
    {
        QFETCH(int, formulaType);
        QFETCH(QStringList, causes);
        QFETCH(QStringList, effects);
        QList<CElementPalette::Entry> in;
        QList<CElementPalette::Entry> out;
        CElementPalette::entries(static_cast<unsigned char>(formulaType), settingsFixture(), &in, &out);
        QCOMPARE(texts(in), causes);
        QCOMPARE(texts(out), effects);
        // "Variable" fits both sides (kinds_data gives it 3), but an entry carries the side of the
        // list it stands in: 1 for a cause, 2 for an effect.
        for (const CElementPalette::Entry& e : in)
            QCOMPARE(e.side, 1);
        for (const CElementPalette::Entry& e : out) {
            QCOMPARE(e.side, 2);
            // Kind 907 has a name and the effect side in kinds_data and still must not be offered;
            // 908 and 909 are kept out in the same way.
            QVERIFY(e.kind != 907 && e.kind != 908 && e.kind != 909);
        }
    }

    void widthOfTypeNumbers()
    {
        QList<CElementPalette::Entry> in;
        QList<CElementPalette::Entry> out;
        // A width of 3 pads the device types, while the fixed rows stay at "91" and "92".
        CElementPalette::entries(6, settingsFixture(3), &in, &out);
        QCOMPARE(texts(in), QStringList({"91 Any Detector", "92 Any Alarm", "Variable", "005 Switch",
                                         "007 Feedback"}));
        // Index 3 is the first entry behind the three fixed rows. It carries the type id as its
        // kind and points to its device type, which the fixed entry at index 0 does not.
        QCOMPARE(in.at(3).kind, 5);
        QVERIFY(in.at(3).deviceType);
        QVERIFY(!in.at(0).deviceType);
    }

    // The refill of the page's group rows from the open project's settings:
    // the role data the drag reads, the pictures, and the Mix-only rows that
    // come and go with the formula type.
    void refillGroupRows()
    {
        TempProject project;
        QVERIFY(project.isValid());
        // From here on the settings come from the project folder and not from settingsFixture(),
        // which is why type 1 has another name below.
        config::instance()->initSysSetXml(project.folder());

        // The trees own the group items created on them, so the raw pointers below need no delete.
        CElementTreeWidget inTree;
        CElementTreeWidget outTree;
        QTreeWidgetItem* inGroup = new QTreeWidgetItem(&inTree, QStringList("Cause Item"));
        QTreeWidgetItem* outGroup = new QTreeWidgetItem(&outTree, QStringList("Effect Item"));
        // The group rows carry 0 in the role where the rows under them carry side 1 or 2.
        inGroup->setData(0, Qt::UserRole, 0);
        outGroup->setData(0, Qt::UserRole, 0);

        CElementPalette::onLoadDevItem(inGroup, outGroup, 100);
        const QStringList mixCauses = rows(inGroup);
        // Six Mix causes and three fixed ones make the first nine rows. The device rows behind
        // them depend on the project's settings and are checked by sample.
        QCOMPARE(mixCauses.mid(0, 9), kMixCauses + kFixedCauses);
        QCOMPARE(rows(outGroup).mid(0, 7), kMixEffects + kFixedEffects);
        QCOMPARE(inTree.font().family(), QString("Arial"));
        QCOMPARE(inTree.font().pointSize(), 8);

        // Child 1 is "Timer" by the order of kMixCauses. The user role of column 0 holds the side
        // and that of column 1 the kind.
        QTreeWidgetItem* timer = inGroup->child(1);
        QCOMPARE(timer->data(0, Qt::UserRole).toInt(), 1);
        QCOMPARE(timer->data(1, Qt::UserRole).toInt(), 960);
        // value(0) gives an invalid size when the icon has no picture, so a missing picture fails
        // the comparison instead of reading past the list.
        QCOMPARE(timer->icon(0).availableSizes().value(0), QSize(32, 32));
        // Child 9 is the first device row, behind 6 + 3 others. It has a font of its own, one
        // point larger than the tree's 8.
        QTreeWidgetItem* smoke = inGroup->child(9);
        QCOMPARE(smoke->text(0), QString("01 Multisensor Detector"));
        QCOMPARE(smoke->font(0).pointSize(), 9);
        QCOMPARE(outGroup->child(0)->data(0, Qt::UserRole).toInt(), 2);

        // The same groups are filled again without being cleared here, so the refill itself has to
        // drop the Mix rows.
        CElementPalette::onLoadDevItem(inGroup, outGroup, 1);
        QCOMPARE(rows(inGroup).mid(0, 3), kFixedCauses);
        QVERIFY(!rows(inGroup).contains("Timer"));
        QVERIFY(!rows(outGroup).contains("ZCP Led"));

        CElementPalette::onLoadDevItem(inGroup, outGroup, 100);
        // An equal list after Mix, Alarm and Mix again shows that refills neither pile up rows nor
        // change their order.
        QCOMPARE(rows(inGroup), mixCauses);

        // The settings list the grouping types 91 to 95 too: each is offered
        // once, on the side where it means something.
        for (int type : {1, 3, 6, 100}) {
            CElementPalette::onLoadDevItem(inGroup, outGroup, type);
            const QStringList causes = rows(inGroup);
            const QStringList effects = rows(outGroup);
            // A set drops duplicates, so equal sizes mean that no row text occurs twice.
            QCOMPARE(causes.toSet().size(), causes.size());
            QCOMPARE(effects.toSet().size(), effects.size());
            // The pattern takes rows starting with 91, 92, 94 or 95 and does not look at 93.
            QCOMPARE(causes.filter(QRegularExpression("^9[1245] ")), QStringList({"91 Any Detector", "92 Any Alarm"}));
            QCOMPARE(effects.filter(QRegularExpression("^9[1245] ")),
                     QStringList({"94 All Sounder", "95 All Sounder/Strobe"}));
        }
    }

    // Names, sides and editors of the element kinds.
    void kinds_data()
    {
        // The side is a pair of bits: 1 for cause, 2 for effect and 3 for both.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("editor");
        QTest::newRow("91") << 91 << "Any Detector" << 1 << int(CElementKind::Editor_Device);
        QTest::newRow("95") << 95 << "All Sounder/Strobe" << 2 << int(CElementKind::Editor_Device);
        // A plain device type has no name among the kinds, hence the empty text; its entry text is
        // made from the settings.
        QTest::newRow("device") << 5 << "" << 3 << int(CElementKind::Editor_Device);
        QTest::newRow("900") << 900 << "ZCP Button" << 1 << int(CElementKind::Editor_KeyLed);
        QTest::newRow("901") << 901 << "ZCP Led" << 2 << int(CElementKind::Editor_KeyLed);
        QTest::newRow("902") << 902 << "Indicator Button" << 1 << int(CElementKind::Editor_ButtonNo);
        QTest::newRow("903") << 903 << "Input Point" << 1 << int(CElementKind::Editor_None);
        QTest::newRow("905") << 905 << "Sounder Output" << 2 << int(CElementKind::Editor_NAC);
        QTest::newRow("907") << 907 << "Alarm Routing" << 2 << int(CElementKind::Editor_None);
        QTest::newRow("950") << 950 << "Reset" << 1 << int(CElementKind::Editor_None);
        QTest::newRow("953") << 953 << "Variable" << 3 << int(CElementKind::Editor_Variable);
        QTest::newRow("960") << 960 << "Timer" << 1 << int(CElementKind::Editor_Timer);
    }

    void kinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(int, side);
        QFETCH(int, editor);
        QCOMPARE(CElementKind::name(kind), name);
        QCOMPARE(int(CElementKind::sides(kind)), side);
        QCOMPARE(int(CElementKind::editor(kind)), editor);
    }
};

QTEST_MAIN(tst_ElementPalette)
#include "tst_ElementPalette.moc"
