/*
 * Checks the captions and the painted cells of the formula view, in two ways. Text cases build an
 * element with the item fixture, pass it or a bare state number to an ElementText function and
 * compare the returned string. Paint cases draw a graphics item into an off-screen picture and
 * compare single pixels or whole pictures. System settings are loaded once from a temporary
 * project before the first case, because some of the words depend on the device type's entry
 * there.
 */
#include "FormulaFixtures.h"
#include "TempProject.h"

#include "COM/config.h"
#include "UI/formula/CBlankGraphicsItem.h"
#include "UI/formula/CElementGraphicsItem.h"
#include "UI/formula/CLineGraphicsItem.h"
#include "UI/formula/CRelationGraphicsItem.h"
#include "UI/formula/ElementText.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QtTest>

#include <memory>

using FormulaFixtures::item;

namespace {

// Same element as item() gives, but marked as an output. The flag changes the text: with empty
// zone and device, a cause reads "Z: D:*" while an effect reads "All".
FEPtr effect(int devType, int state, const QString& z0, const QString& d0)
{
    FEPtr e = item(devType, state, z0, d0);
    e->bOut = true;
    return e;
}

// The cell rendered 1:1 into a white picture; item (x, y) lands on (x + 60, y + 60).
QImage render(QGraphicsItem* cell, bool selected = false)
{
    // The scene is local, so each call paints one cell alone, with no neighbours that could colour
    // the sampled pixels.
    QGraphicsScene scene;
    scene.addItem(cell);
    // Qt ignores this call for an item that does not have the selectable flag, so a selected
    // picture differs only for cells that set it.
    cell->setSelected(selected);
    QImage image(200, 120, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Source and target are both 200 by 120, so nothing is scaled and one scene unit is one pixel.
    // Changing only one of them would shift or blur every sampled point.
    scene.render(&painter, QRectF(0, 0, 200, 120), QRectF(-60, -60, 200, 120));
    painter.end();
    // A scene deletes the items it still holds when it is destroyed. The callers keep their cells
    // on the stack, so the cell must be taken out first; this also lets one cell be rendered
    // several times.
    scene.removeItem(cell);
    return image;
}

// Takes item coordinates, so the cell centre (0, 0) reads picture pixel (60, 60). Valid input is x
// from -60 to 139 and y from -60 to 59.
QRgb at(const QImage& image, int x, int y)
{
    return image.pixel(x + 60, y + 60);
}

QImage renderElement(FEPtr element, bool selected = false)
{
    CElementGraphicsItem cell;
    cell.m_element = element;
    return render(&cell, selected);
}

QImage renderRelation(bool canRestore, int linkType)
{
    CRelationGraphicsItem cell;
    cell.m_bCanRestore = canRestore;
    cell.m_nAndOrNot = linkType;
    return render(&cell);
}

} // namespace

// Qt Test runs the private slots as test cases and calls a slot ending in _data first to fill the
// rows for the slot of the same name. Cases share only the loaded settings; elements and cells are
// built afresh.
class tst_ElementItems : public QObject
{
    Q_OBJECT
    std::unique_ptr<TempProject> m_project;

private slots:
    void initTestCase()
    {
        // The project has to exist before the settings are read, since its folder is what
        // initSysSetXml gets. If the validity check fails here, Qt Test skips the test cases.
        m_project.reset(new TempProject);
        QVERIFY(m_project->isValid());
        config::instance()->initSysSetXml(m_project->folder());
    }
    void cleanupTestCase() { m_project.reset(); }

    void zoneText_data()
    {
        QTest::addColumn<FEPtr>("element");
        QTest::addColumn<QString>("text");
        QTest::newRow("one device") << item(3, 1, "001", "005") << "Z:001 D:005";
        QTest::newRow("whole zone") << item(3, 1, "001", "") << "Z:001 D:*";
        // An empty device becomes "*", but an empty zone stays empty for a cause.
        QTest::newRow("cause without zone") << item(3, 1, "", "") << "Z: D:*";
        QTest::newRow("zone range") << item(3, 1, "001", "", "004", "") << "Z:001 D:*\nZ:004 D:*";
        // The second zone is blank, so the second line repeats the first one: 001 with 002, then
        // 001 with 009.
        QTest::newRow("device range") << item(3, 1, "001", "002", "", "009") << "Z:001 D:002\nZ:001 D:009";
        QTest::newRow("zones and devices") << item(3, 1, "001", "002", "003", "004") << "Z:001 D:002\nZ:003 D:004";
        QTest::newRow("effect to all") << effect(94, 7, "", "") << "All";
        QTest::newRow("effect in a zone") << effect(94, 7, "002", "") << "Z:002 D:*";
    }
    void zoneText()
    {
        QFETCH(FEPtr, element);
        QFETCH(QString, text);
        QCOMPARE(ElementText::zoneText(*element), text);
    }

    void stepTexts()
    {
        FEPtr e = item(3, 1, "001", "", "004", "");
        e->nStep = 2;
        // The step form keeps the two-line range but leaves out the device part that zoneText
        // would add.
        QCOMPARE(ElementText::stepZoneText(*e), QString("Z:001\nZ:004"));
        QCOMPARE(ElementText::stepText(*e), QString("=2"));
        FEPtr neighbours = effect(10, 7, "001", "");
        // Without a neighbour count the text is empty, so no "Nb" label appears until the count is
        // set below.
        QCOMPARE(ElementText::neighborText(*neighbours), QString());
        neighbours->nNeighborCount = 3;
        QCOMPARE(ElementText::neighborText(*neighbours), QString("Nb 3"));
        neighbours->strDelayTime = "10";
        QCOMPARE(ElementText::delayText(*neighbours), QString("10s"));
    }

    void timerText_data()
    {
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("minute");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("text");
        // Single digits are padded to two, and the blank before the line break is part of the
        // expected text. A full day list and an empty one both give "All Week".
        QTest::newRow("every day") << "7" << "5" << "0" << "01234567" << "07:05:00 \nAll Week";
        QTest::newRow("no days given") << "23" << "59" << "59" << "" << "23:59:59 \nAll Week";
        // A lone "0" selects no day and gives "--", unlike an empty list. The empty second is
        // shown as 00.
        QTest::newRow("no day") << "0" << "0" << "" << "0" << "00:00:00 \nWeek --";
        // The leading 0 is dropped from the day list, so "0135" becomes "135".
        QTest::newRow("some days") << "12" << "30" << "5" << "0135" << "12:30:05 \nWeek 135";
    }
    void timerText()
    {
        QFETCH(QString, hour);
        QFETCH(QString, minute);
        QFETCH(QString, second);
        QFETCH(QString, days);
        QFETCH(QString, text);
        // A timer reuses the zone and device fields: hour and minute fill the first pair, days and
        // second the other. Days therefore come before the second here, unlike in the columns
        // above.
        FEPtr timer = item(960, 48, hour, minute, days, second);
        QCOMPARE(ElementText::timerText(*timer), text);
        QCOMPARE(ElementText::kindTopText(*timer), text);
    }

    // One state number has a separate word in each role. State 63 is spelled with a blank for an
    // effect and without one for an output, and the LED word is "Off" for the rows other than 1
    // and 2.
    void stateWords_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("effect");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("led");
        QTest::newRow("1") << 1 << "" << "" << "Blink";
        QTest::newRow("2") << 2 << "" << "" << "Steady";
        QTest::newRow("6") << 6 << "Stop" << "Stop" << "Off";
        QTest::newRow("7") << 7 << "Start" << "Start" << "Off";
        QTest::newRow("8") << 8 << "Enable" << "Enable" << "Off";
        QTest::newRow("9") << 9 << "Disable" << "Disable" << "Off";
        QTest::newRow("63") << 63 << "Dev Reset" << "DevReset" << "Off";
    }
    void stateWords()
    {
        QFETCH(int, state);
        QFETCH(QString, effect);
        QFETCH(QString, output);
        QFETCH(QString, led);
        QCOMPARE(ElementText::effectStateWord(state), effect);
        QCOMPARE(ElementText::outputStateWord(state), output);
        QCOMPARE(ElementText::ledStateWord(state), led);
    }

    void causeStateWords_data()
    {
        QTest::addColumn<int>("devType");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("word");
        QTest::newRow("detector alarm") << 3 << 1 << "Alarm";
        // State 1 is the one whose word depends on the device type in these rows; a type without
        // an entry, such as 77 below, falls back to "Alarm".
        QTest::newRow("input module alarm") << 5 << 1 << "Supervise";  // reports supervise events
        QTest::newRow("any detector") << 91 << 1 << "Alarm";
        QTest::newRow("type not in the settings") << 77 << 1 << "Alarm";
        QTest::newRow("supervise") << 3 << 2 << "Supervise";
        QTest::newRow("trouble") << 3 << 3 << "Trouble";
        QTest::newRow("action") << 6 << 6 << "Action";
        // For a cause, 8 reads "Start", while the same number reads "Enable" for an effect.
        QTest::newRow("start") << 6 << 8 << "Start";
        QTest::newRow("pre-alarm") << 3 << 18 << "Pre-Alarm";
        QTest::newRow("isolated alarm") << 3 << 55 << "Disable Alarm";
        QTest::newRow("device reset") << 3 << 63 << "Dev Reset";
        QTest::newRow("other") << 3 << 4 << "";
    }
    void causeStateWords()
    {
        QFETCH(int, devType);
        QFETCH(int, state);
        QFETCH(QString, word);
        const SysSetXmlInfo settings = config::instance()->getSysSetXmlInfo();
        QCOMPARE(ElementText::causeStateWord(*item(devType, state, "001", "001"), settings), word);
    }

    void labels_data()
    {
        QTest::addColumn<FEPtr>("element");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("bottom");
        QTest::newRow("device") << item(3, 1, "001", "005") << "" << "03-Optical Smoke Detector";
        QTest::newRow("type not in the settings") << item(77, 1, "001", "005") << "" << "77-Undefined";
        QTest::newRow("key") << item(900, 36, "1", "5") << "ZCP #1 No.5" << "ZCP Button";
        QTest::newRow("led") << item(901, 2, "2", "7") << "ZCP #2 No.7" << "ZCP Led";
        // The number is padded to two digits, and 999999 does not show up in the label.
        QTest::newRow("button") << item(902, 51, "999999", "3") << "User Defined 03" << "Indicator Button";
        QTest::newRow("input point") << item(903, 6, "900001", "00") << "" << "Input Point";
        QTest::newRow("routing") << item(907, 7, "900301", "00") << "" << "Alarm Routing";
        QTest::newRow("nac 4") << item(909, 7, "900302", "03") << "" << "NAC";
        QTest::newRow("variable") << item(953, 6, "V12", "0") << "V12" << "Variable";
        QTest::newRow("self-check") << item(951, 12, "0", "0") << "" << "SelfCheck";
    }
    void labels()
    {
        QFETCH(FEPtr, element);
        QFETCH(QString, top);
        QFETCH(QString, bottom);
        // Types below 900 have a single label, held in the bottom column; their top column is not
        // compared. From 900 on, the label is split into a top and a bottom text.
        if (element->nDevType < 900) {
            QCOMPARE(ElementText::typeLabel(*element), bottom);
        } else {
            QCOMPARE(ElementText::kindTopText(*element), top);
            QCOMPARE(ElementText::kindBottomText(element->nDevType), bottom);
        }
    }

    void ledColoursAndDelay()
    {
        FEPtr led = item(901, 2, "1", "1");
        // For an LED this field holds the colour code, not seconds: 1 is red, 2 yellow and 3
        // green. Elsewhere the same field gives a delay text such as "10s".
        led->strDelayTime = "1";
        QCOMPARE(ElementText::ledColor(*led), QColor(Qt::red));
        led->strDelayTime = "3";
        QCOMPARE(ElementText::ledColor(*led), QColor(Qt::green));
        led->strDelayTime = "2";
        QCOMPARE(ElementText::ledColor(*led), QColor(Qt::yellow));

        const SysSetXmlInfo settings = config::instance()->getSysSetXmlInfo();
        QVERIFY(!ElementText::showsDelay(*effect(20, 7, "001", "001"), settings)); // gas release
        QVERIFY(ElementText::showsDelay(*effect(6, 7, "001", "001"), settings));
        QVERIFY(ElementText::showsDelay(*effect(70, 7, "001", "001"), settings));  // not in the settings
        QCOMPARE(ElementText::relationCounterText(2, 5), QString("2/5"));
    }

    // One device picture fills the middle of the cell; a zone or a range shows
    // a small and a middle-sized one, which leave the right of the middle
    // free.
    void pictureSize()
    {
        const QImage one = renderElement(item(3, 1, "001", "005"));
        const QImage zone = renderElement(item(3, 1, "001", ""));
        QVERIFY(at(one, 19, 0) != qRgb(255, 255, 255));
        QCOMPARE(at(zone, 19, 0), qRgb(255, 255, 255));
        // Shows that the zone cell did paint something, so the white pixel above is not just the
        // sign of an empty picture.
        QVERIFY(at(zone, 0, 0) != qRgb(255, 255, 255));
    }

    void stateBand()
    {
        // Pure red is already at full brightness, so lighter() lowers its saturation instead and
        // yields a pale red. Deriving the expected colour by the same call avoids a hand-rounded
        // value.
        const QColor stop = QColor(255, 0, 0).lighter(150);
        const QImage stopped = renderElement(effect(6, 6, "001", "001"));
        QCOMPARE(at(stopped, -35, 40), stop.rgb());
        QCOMPARE(at(stopped, 78, 28), stop.rgb());  // the band reaches into the right strip
        const QImage disabled = renderElement(effect(6, 9, "001", "001"));
        QCOMPARE(at(disabled, -35, 40), QColor(255, 255, 0).lighter(150).rgb());
        // State 7 has no band, so the same point keeps the white background.
        const QImage started = renderElement(effect(6, 7, "001", "001"));
        QCOMPARE(at(started, -35, 40), qRgb(255, 255, 255));
    }

    void selectedEffectFrame()
    {
        const QImage plain = renderElement(effect(6, 7, "001", "001"));
        const QImage selected = renderElement(effect(6, 7, "001", "001"), true);
        QCOMPARE(at(plain, 79, 0), qRgb(255, 255, 255));
        // The cell starts at x = -48, so a width of 128 ends at 80 and its last pixel column is
        // 79. The plain picture is white there, which ties the blue to the selection.
        QCOMPARE(at(selected, 79, 0), QColor(Qt::blue).rgb()); // 128 wide: right edge at x = 80
        QCOMPARE(at(selected, -48, 0), QColor(Qt::blue).rgb());
    }

    void relationMarks()
    {
        const QImage autoReset = renderRelation(true, 0);
        // Whole pictures are compared, so with m_bCanRestore set the link type must not change a
        // single pixel.
        QCOMPARE(renderRelation(true, 1), autoReset); // auto reset hides the NOT mark
        const QImage notMark = renderRelation(false, 1);
        QVERIFY(notMark != autoReset);
        const QImage none = renderRelation(false, 0);
        QVERIFY(none != notMark);
        QVERIFY(none != autoReset);
    }

    void connectors()
    {
        CBlankGraphicsItem filler;
        QCOMPARE(filler.boundingRect(), QRectF(-48, -48, 96, 96));
        QCOMPARE(at(render(&filler), 0, 0), qRgb(255, 255, 255));
        // The same item is rendered again with only this flag changed, so the grey centre comes
        // from the line alone.
        filler.m_bLine = true;
        QCOMPARE(at(render(&filler), 0, 0), QColor(Qt::gray).rgb());

        CLineGraphicsItem line;
        // Only the left edge above the middle may be grey; the matching points below it and on the
        // right must stay white.
        line.m_bLeftUp = true;
        const QImage upper = render(&line);
        QCOMPARE(at(upper, -48, -20), QColor(Qt::gray).rgb());
        QCOMPARE(at(upper, -48, 20), qRgb(255, 255, 255));
        QCOMPARE(at(upper, 47, -20), qRgb(255, 255, 255));
    }
};

// Creates the QApplication that graphics scenes and text painting need, then runs the class. The
// moc output is included after it because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(tst_ElementItems)
#include "tst_ElementItems.moc"
