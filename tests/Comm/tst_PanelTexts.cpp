/*
 * Compares the project's rules for panel texts and zone settings with each other and with the
 * bytes of VelaN define frames. PanelText is the centre: a text that refusal() accepts must pass
 * received() unchanged, and received() must agree with what is decoded from a frame. SendTexts is
 * then checked for the texts it reports as changed and the question it builds from them. The text
 * tests share one character table, which initTestCase() has to load first; the zone setting tests
 * do without it.
 */
#include "COM/ZoneSettings.h"
#include "COM/config.h"
#include "COM/global.h"
#include "Comm/CIOCOM_VelaN.h"
#include "Comm/PanelText.h"
#include "Comm/QovCodeTable.h"
#include "Comm/RepeaterInfoDefineEvent.h"
#include "Comm/SendTexts.h"
#include "Comm/ZoneInfoDefineEvent.h"
#include "Comm/LoopInfoDefineEvent.h"
#include "TestSupport.h"

#include <QtTest>

// What each panel family takes of the texts it is sent, checked against the
// frames the links really write, and the question To Panel asks.
namespace {

// Typed as int because a value streamed into a test row must have exactly the type given to
// addColumn<int>().
const int VelaN = CONTROLLER_VelaN;
const int Lumo8 = CONTROLLER_Lumo8;
const int Net = Lumox_LPCB;

// Builds texts of an exact length for the limit rows; an n of zero or less gives an empty string.
QString repeated(const QString& text, int n)
{
    QString out;
    for (int i = 0; i < n; ++i)
        out += text;
    return out;
}

// The text field of a VelaN define frame read back as the panel shows it:
// the field's codes through the character table, trailing blanks dropped.
QString velaNField(const QByteArray& frame, int from, int width, const QovCodeTable& table)
{
    // from and width count bytes of the frame, one code to a byte. The loop also ends on a field
    // of blanks alone, since an empty string ends with nothing.
    QString text = table.QovCode2Description(frame.mid(from, width));
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

// Sets only the number and the name, the two values that the change list shows for a zone.
ZoneInfoPtr zone(const QString& number, const QString& name)
{
    ZoneInfoPtr z(new ZoneInfo);
    z->strZoneId = number;
    z->strDescription = name;
    return z;
}

} // namespace

class tst_PanelTexts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_app.reset(new TempAppDir);
        QVERIFY(m_app->isValid());
        m_table.getQovCode(); // the shipped English table
        // Comparisons against an empty table would prove nothing, and a failure here keeps the
        // tests from running.
        QVERIFY(!m_table.isEmpty());
    }

    // Qt Test runs entryRule() once for each row. An empty refusal means that the text is
    // accepted; otherwise the message must match word for word. Several rows sit on both sides of
    // a limit, such as 32 and 33 characters for a VelaN note.
    void entryRule_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");
        const QString cjk = QString::fromUtf8("火灾");
        const QString hebrew = QString::fromUtf8("שלום");
        QTest::newRow("VelaN note fits") << VelaN << int(PanelText::DeviceNote) << repeated("A", 32) << QString();
        QTest::newRow("VelaN note too long") << VelaN << int(PanelText::DeviceNote) << repeated("A", 33)
                                             << "Can not be longer than 32 characters";
        QTest::newRow("VelaN note CJK") << VelaN << int(PanelText::DeviceNote) << cjk << "Can not contains " + cjk;
        // Only the character that cannot be carried is named, not the whole text.
        QTest::newRow("VelaN note uncarried Latin-1")
            << VelaN << int(PanelText::DeviceNote) << QString::fromUtf8("Café") << QString::fromUtf8("Can not contains é");
        // The define holds 8 codes of a zone name, the answer gives back 7.
        QTest::newRow("VelaN zone name") << VelaN << int(PanelText::ZoneName) << "Alarm Zone-0001"
                                         << "Can not be longer than 7 characters";
        // Eight characters fill the define, but the answer would bring back only "Lobby 1", so the
        // limit is 7.
        QTest::newRow("VelaN zone name of 8") << VelaN << int(PanelText::ZoneName) << "Lobby 12"
                                              << "Can not be longer than 7 characters";
        QTest::newRow("VelaN zone name fits") << VelaN << int(PanelText::ZoneName) << "Lobby 2" << QString();
        QTest::newRow("VelaN repeater") << VelaN << int(PanelText::RepeaterNote) << "Reception"
                                        << "Can not be longer than 8 characters";
        // Ten characters with the blank, one over the limit.
        QTest::newRow("VelaN type name") << VelaN << int(PanelText::DevTypeName) << "Heat probe"
                                         << "Can not be longer than 9 characters";
        QTest::newRow("Lumo8 note fits") << Lumo8 << int(PanelText::DeviceNote) << repeated("B", 40) << QString();
        QTest::newRow("Lumo8 note too long") << Lumo8 << int(PanelText::DeviceNote) << repeated("B", 41)
                                             << "Can not be longer than 40 characters";
        // The same 15 characters that VelaN refuses above are within what Lumo8 takes.
        QTest::newRow("Lumo8 zone name") << Lumo8 << int(PanelText::ZoneName) << "Alarm Zone-0001" << QString();
        QTest::newRow("Lumo8 zone Hebrew") << Lumo8 << int(PanelText::ZoneName) << hebrew
                                           << "Can not contains " + hebrew;
        QTest::newRow("Lumo8 type name") << Lumo8 << int(PanelText::DevTypeName) << repeated("C", 16)
                                         << "Can not be longer than 15 characters";
        // The network family sends texts as they are, 40 bytes of the
        // panels' character set at most (a CJK character takes two).
        QTest::newRow("network CJK") << Net << int(PanelText::ZoneName) << cjk << QString();
        // 20 characters of two bytes make exactly 40; the next row's 21 make 42 and are refused,
        // although both are far below 40 characters.
        QTest::newRow("network 20 CJK") << Net << int(PanelText::DeviceNote) << repeated(QString(QChar(0x706B)), 20)
                                        << QString();
        QTest::newRow("network 21 CJK") << Net << int(PanelText::DeviceNote) << repeated(QString(QChar(0x706B)), 21)
                                        << "Can not be longer than 40 bytes";
        QTest::newRow("network 41 ASCII") << Net << int(PanelText::RepeaterNote) << repeated("D", 41)
                                          << "Can not be longer than 40 bytes";
    }
    void entryRule()
    {
        QFETCH(int, family);
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        // Null and empty strings compare equal, so rows with QString() pass whichever of the two
        // refusal() returns. A refused text is not compared with received(), as it may arrive cut
        // or changed.
        QCOMPARE(PanelText::refusal(family, PanelText::Field(field), text, m_table), refusal);
        // A text the rule accepts reaches the panel unchanged.
        if (refusal.isEmpty())
            QCOMPARE(PanelText::received(family, PanelText::Field(field), text, m_table), text);
    }

    // What the definition says the panel shows is what the VelaN frames
    // carry, read back from their bytes.
    void velaNFramesCarryWhatTheDefinitionSays_data()
    {
        // One text goes through three fields of different width, so a row can be cut at three
        // places. The 46 characters of "cut" exceed each of them: a zone name keeps "Alarm Z", and
        // a repeater note has room for one code more.
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << "Hall";
        QTest::newRow("cut") << "Alarm Zone-0001 east wing, second floor stairs";
        QTest::newRow("uncarried") << QString::fromUtf8("火灾 B");
        // velaNField() drops blanks at the end, so received() has to drop them too for this row to
        // match.
        QTest::newRow("trailing blanks") << "Hall   ";
    }
    void velaNFramesCarryWhatTheDefinitionSays()
    {
        QFETCH(QString, text);
        // No port is opened: cfgEvent2String() returns the frame, and only its bytes are examined.
        CIOCOM_VelaN link;
        LoopInfoDefineEvent device;
        device.m_strDevCode = QStringLiteral("000001001");
        device.m_strNote = text;
        // The note is read as 32 codes from offset 9. The offsets and widths here and below
        // describe the VelaN frames and must change with them.
        QCOMPARE(velaNField(link.cfgEvent2String(&device), 9, 32, m_table),
                 PanelText::received(VelaN, PanelText::DeviceNote, text, m_table));
        ZoneInfoDefineEvent zoneEvent;
        zoneEvent.m_nZone = 1;
        zoneEvent.m_strZoneNote = text;
        // A zone's answer gives back the first seven of the eight codes.
        QCOMPARE(velaNField(link.cfgEvent2String(&zoneEvent), 7, 7, m_table),
                 PanelText::received(VelaN, PanelText::ZoneName, text, m_table));
        RepeaterInfoDefineEvent repeater;
        repeater.m_nKey = 1;
        repeater.m_strNote = text;
        // The repeater field starts at offset 5 and is 8 codes wide, and all 8 are compared,
        // unlike the zone name.
        QCOMPARE(velaNField(link.cfgEvent2String(&repeater), 5, 8, m_table),
                 PanelText::received(VelaN, PanelText::RepeaterNote, text, m_table));
    }

    void widestFamily()
    {
        // No family at all gives 0. Otherwise the family that takes the longer texts wins,
        // wherever it stands in the list and however often another is repeated.
        QCOMPARE(PanelText::widestFamily({}), 0);
        QCOMPARE(PanelText::widestFamily({VelaN}), VelaN);
        QCOMPARE(PanelText::widestFamily({VelaN, Lumo8, VelaN}), Lumo8);
        QCOMPARE(PanelText::widestFamily({VelaN, Net}), Net);
    }

    // The question lists what a family would change, and nothing else.
    void changedTexts()
    {
        // One name that each family takes, one that is too long for VelaN only, and one whose
        // characters neither VelaN nor Lumo8 carries.
        const QList<QVariant> zones{QVariant::fromValue(zone("000001", "Lobby")),
                                    QVariant::fromValue(zone("000002", "Alarm Zone-0001")),
                                    QVariant::fromValue(zone("000003", QString::fromUtf8("火灾")))};
        SendTexts velaN(m_table);
        velaN.check(VelaN, bran_zone, zones);
        // "Lobby" fits in 7 characters and is not listed; the other two keep the order in which
        // they were given.
        QCOMPARE(velaN.changed().size(), 2);
        QCOMPARE(velaN.changed().at(0).where, QStringLiteral("Zone 000002"));
        QCOMPARE(velaN.changed().at(0).received, QStringLiteral("Alarm Z"));
        // Neither character is carried, so nothing of the name is left.
        QCOMPARE(velaN.changed().at(1).received, QString());
        // value() gives an empty string for a missing line, so a short question fails the
        // comparison and does not stop the program.
        QCOMPARE(velaN.question().split('\n').value(0), QStringLiteral("2 texts will be cut or changed:"));
        QCOMPARE(velaN.question().split('\n').value(1),
                 QStringLiteral("Zone 000002: \"Alarm Zone-0001\" arrives as \"Alarm Z\""));

        SendTexts lumo8(m_table);
        lumo8.check(Lumo8, bran_zone, zones);
        QCOMPARE(lumo8.changed().size(), 1); // only the characters
        SendTexts net(m_table);
        net.check(Net, bran_zone, zones);
        // The long name takes 15 bytes and the two CJK characters 4, both within 40.
        QVERIFY(net.isEmpty());

        // Lumo8 has no repeater frame; VelaN's holds 8.
        RepeaterInfoPtr repeater(new RepeaterInfo);
        // 14 characters, so VelaN's field of 8 cuts it. For Lumo8 no text is sent, so there is
        // none to report as changed.
        repeater->strDescription = QStringLiteral("Lobby repeater");
        SendTexts repeaters(m_table);
        repeaters.check(Lumo8, bran_repeater, {QVariant::fromValue(repeater)});
        QVERIFY(repeaters.isEmpty());
        repeaters.check(VelaN, bran_repeater, {QVariant::fromValue(repeater)});
        QCOMPARE(repeaters.changed().size(), 1);

        // A long list says how many it leaves out.
        QList<QVariant> many;
        // Each of the twelve names is cut on VelaN, so all of them belong in the list.
        for (int i = 1; i <= 12; ++i)
            many << QVariant::fromValue(zone(QString::number(i), "Alarm Zone-0001"));
        SendTexts all(m_table);
        all.check(VelaN, bran_zone, many);
        const QStringList lines = all.question(10).split('\n');
        // One heading, ten texts and the closing line make 12; the closing line counts the
        // remaining 12 - 10 = 2.
        QCOMPARE(lines.size(), 12);
        QCOMPARE(lines.last(), QStringLiteral("and 2 more."));
    }

    // Every zone setting reads one way in the table and the export, and each
    // family's frame carries it in the family's own reading.
    void zoneSettingsPerFamily_data()
    {
        // A setting has up to three numbers: the one stored in the project, the one at the front
        // of the shown text, and the one carried in the frame. Sounder on is stored as 0 and shown
        // as 1; VelaN and Lumo8 carry 1, the network family 0.
        QTest::addColumn<int>("family");
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("carried");
        QTest::newRow("network sounder on") << Net << int(ZoneSettings::SounderMode) << 0 << "1-On" << 0;
        QTest::newRow("network sounder off") << Net << int(ZoneSettings::SounderMode) << 1 << "0-Off" << 1;
        QTest::newRow("VelaN sounder on") << VelaN << int(ZoneSettings::SounderMode) << 0 << "1-On" << 1;
        QTest::newRow("Lumo8 sounder on") << Lumo8 << int(ZoneSettings::SounderMode) << 0 << "1-On" << 1;
        QTest::newRow("Lumo8 sounder off") << Lumo8 << int(ZoneSettings::SounderMode) << 1 << "0-Off" << 0;
        // Here the shown number is the odd one out: stored and carried are both 3, while the entry
        // reads 2.
        QTest::newRow("Lumo8 pre-mode B") << Lumo8 << int(ZoneSettings::PreMode) << 3 << "2-TypeB" << 3;
        QTest::newRow("Lumo8 re-sound") << Lumo8 << int(ZoneSettings::ReSoundMode) << 1
                                        << "1-Re-sound for new alarm" << 1;
        QTest::newRow("Lumo8 delay on") << Lumo8 << int(ZoneSettings::DelayMode) << 1 << "1-On" << 1;
        QTest::newRow("network walk test") << Net << int(ZoneSettings::WalkTest) << 2 << "2-On with Sounder" << 2;
    }
    void zoneSettingsPerFamily()
    {
        QFETCH(int, family);
        QFETCH(int, setting);
        QFETCH(int, stored);
        QFETCH(QString, shown);
        QFETCH(int, carried);
        const auto s = ZoneSettings::Setting(setting);
        // text() takes no family, so the same stored value reads alike for all of them; only
        // toPanel() and fromPanel() depend on the family.
        QCOMPARE(ZoneSettings::text(s, stored), shown);
        QCOMPARE(ZoneSettings::toPanel(family, s, stored), carried);
        // The way back must undo the way out, or a setting would change by being sent and read
        // again.
        QCOMPARE(ZoneSettings::fromPanel(family, s, carried), stored);
        // Choosing the shown entry stores the value again.
        const int item = shown.section('-', 0, 0).toInt();
        QCOMPARE(ZoneSettings::storedOf(s, item), stored);
        // Compares whole entries but ignores letter case, so the list may be spelt with other
        // capitals than text().
        QVERIFY(ZoneSettings::choices(s).contains(shown, Qt::CaseInsensitive));
    }

private:
    QScopedPointer<TempAppDir> m_app;
    // Filled once in initTestCase() and not reloaded, so the rules, the decoded frames and the
    // change lists all work from the same codes.
    QovCodeTable m_table;
};

QTEST_GUILESS_MAIN(tst_PanelTexts)
#include "tst_PanelTexts.moc"
