// Texts sent to the serial panels and read back: To Panel, then To PC,
// through the transfer engine and the real links against the fake panels.
// A text the entry rule accepts comes back as it went; a longer one comes
// back as the entry rule's definition says the panel gives it back.
#include "COM/config.h"
#include "COM/global.h"
#include "Comm/DevNameDefineEvent.h"
#include "Comm/LoopInfoDefineEvent.h"
#include "Comm/PanelText.h"
#include "Comm/QovCodeTable.h"
#include "Comm/RepeaterInfoDefineEvent.h"
#include "Comm/ZoneInfoDefineEvent.h"
#include "FakeLumo8Panel.h"
#include "FakeVelaNPanel.h"
#include "SerialAppDir.h"
#include "SerialRun.h"

#include <QtTest>

#include <memory>

namespace {

const int kPanelId = 2;

// Letters, digits, blanks and punctuation: every family's codes carry them.
QString textOf(int length)
{
    const QString words = QStringLiteral("Stair B, riser 14 - east wing level 2 plant room 7/9 ");
    QString text;
    while (text.size() < length)
        text += words;
    text.truncate(length);
    // A last blank would go as the field's filling does.
    if (text.endsWith(QLatin1Char(' ')))
        text[length - 1] = QLatin1Char('x');
    return text;
}

// One record of the field's branch holding the text, and the branch.
QPair<QList<QVariant>, eumTreeBranchType> rowsOf(PanelText::Field field, const QString& text)
{
    switch (field) {
    case PanelText::DeviceNote: {
        const QList<QVariant> rows = loopDeviceRows(kPanelId, 1, 1, 1);
        const DevInfoPtr dev = rows.first().value<DevInfoPtr>();
        dev->strZoneNo = QStringLiteral("000001");
        dev->nZoneLocalNo = 1;
        dev->nDeviceType = 3;
        dev->strProperty1 = QStringLiteral("005");
        dev->strDescription = text;
        return {rows, bran_loop};
    }
    case PanelText::ZoneName: {
        ZoneInfoPtr zone(new ZoneInfo);
        zone->nId = 5;
        zone->nPanelId = kPanelId;
        zone->strZoneId = QStringLiteral("000005");
        zone->strDescription = text;
        return {{QVariant::fromValue(zone)}, bran_zone};
    }
    case PanelText::RepeaterNote: {
        RepeaterInfoPtr repeater(new RepeaterInfo);
        repeater->nOneCode = 3;
        repeater->strDescription = text;
        return {{QVariant::fromValue(repeater)}, bran_repeater};
    }
    case PanelText::DevTypeName: {
        DevTypePtr type(new DeviceType);
        type->id = 7;
        type->strName = text;
        return {{QVariant::fromValue(type)}, bran_devtype};
    }
    }
    return {};
}

// The text of the field in an upload's answer.
QString textIn(PanelText::Field field, const EventPtr& event)
{
    switch (field) {
    case PanelText::DeviceNote:
        if (auto* e = dynamic_cast<LoopInfoDefineEvent*>(event.data()))
            return e->m_strNote;
        break;
    case PanelText::ZoneName:
        if (auto* e = dynamic_cast<ZoneInfoDefineEvent*>(event.data()))
            return e->m_strZoneNote;
        break;
    case PanelText::RepeaterNote:
        if (auto* e = dynamic_cast<RepeaterInfoDefineEvent*>(event.data()))
            return e->m_strNote;
        break;
    case PanelText::DevTypeName:
        if (auto* e = dynamic_cast<DevNameDefineEvent*>(event.data()))
            return e->m_strName;
        break;
    }
    return QStringLiteral("<no answer of the field>");
}

// A fake panel of either family on a pseudo-terminal.
struct Panel
{
    explicit Panel(int family)
    {
        if (family == CONTROLLER_VelaN) {
            velaN.reset(new FakeVelaNPanel(kPanelId));
            ok = velaN->start();
        } else {
            lumo8.reset(new FakeLumo8Panel(kPanelId));
            ok = lumo8->isValid();
        }
    }
    QString port() const { return velaN ? velaN->portName() : lumo8->portName(); }

    std::unique_ptr<FakeVelaNPanel> velaN;
    std::unique_ptr<FakeLumo8Panel> lumo8;
    bool ok = false;
};

} // namespace

class tst_panelTextRoundTrip : public QObject
{
    Q_OBJECT
private:
    QScopedPointer<SerialAppDir> m_app;
    QovCodeTable m_table;

private slots:
    void initTestCase()
    {
        m_app.reset(new SerialAppDir);
        QVERIFY(m_app->isValid());
        m_table.getQovCode();
    }

    void sentThenRead_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<int>("field");
        const int velaN = CONTROLLER_VelaN;
        const int lumo8 = CONTROLLER_Lumo8;
        QTest::newRow("VelaN device note") << velaN << int(PanelText::DeviceNote);
        QTest::newRow("VelaN zone name") << velaN << int(PanelText::ZoneName);
        QTest::newRow("VelaN repeater note") << velaN << int(PanelText::RepeaterNote);
        QTest::newRow("VelaN type name") << velaN << int(PanelText::DevTypeName);
        QTest::newRow("Lumo8 device note") << lumo8 << int(PanelText::DeviceNote);
        QTest::newRow("Lumo8 zone name") << lumo8 << int(PanelText::ZoneName);
        QTest::newRow("Lumo8 type name") << lumo8 << int(PanelText::DevTypeName);
    }
    void sentThenRead()
    {
        QFETCH(int, family);
        QFETCH(int, field);
        const auto f = PanelText::Field(field);
        const int limit = PanelText::limit(family, f);
        const QString whole = textOf(limit);
        const QString longer = textOf(limit + 5);
        // The entry rule takes the text of the limit and no more.
        QCOMPARE(PanelText::refusal(family, f, whole, m_table), QString());
        QVERIFY(!PanelText::refusal(family, f, whole + QLatin1Char('x'), m_table).isEmpty());

        Panel panel(family);
        QVERIFY(panel.ok);
        for (const QString& text : {whole, longer}) {
            const auto rows = rowsOf(f, text);
            SerialRun down(kPanelId, family);
            QVERIFY(down.start(panel.port(), rows.first, rows.second, true));
            QVERIFY(down.settle(20000));
            QCOMPARE(down.errors(), QStringList());
            down.closeLink();

            SerialRun up(kPanelId, family);
            QVERIFY(up.start(panel.port(), rows.first, rows.second, false));
            QVERIFY(up.settle(20000));
            QCOMPARE(up.errors(), QStringList());
            up.closeLink();
            const QList<EventPtr> answers = up.answers();
            QCOMPARE(answers.size(), 1);
            const QString back = textIn(f, answers.first());
            QCOMPARE(back, PanelText::received(family, f, text, m_table));
            if (text == whole)
                QCOMPARE(back, whole);
        }
    }
};

QTEST_MAIN(tst_panelTextRoundTrip)
#include "tst_panelTextRoundTrip.moc"
