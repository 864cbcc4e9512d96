#include "Comm/CfgEvent.h"

#include <QtTest>

namespace {

// A stand-in event with free-form fields, to test the text form apart from
// the real event classes.
class FieldsEvent : public CfgEvent
{
public:
    int type() const override { return CfgEvent::FormulaClearDefine; }
    QStringList serialize() const override { return m_fields; }
    bool deserialize(const QStringList& fields) override
    {
        m_fields = fields;
        return true;
    }
    QStringList m_fields;
};

} // namespace

class tst_CfgEvent : public QObject
{
    Q_OBJECT
private slots:
    void textForm_data()
    {
        QTest::addColumn<int>("serial");
        QTest::addColumn<int>("panel");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("text");

        QTest::newRow("no fields") << 7 << 3 << QStringList() << "@7#3#111#";
        QTest::newRow("two fields") << 12 << 1 << QStringList{"0", "0"} << "@12#1#111#0$0";
        QTest::newRow("empty last field") << 0 << 2 << QStringList{"1", ""} << "@0#2#111#1$";
        QTest::newRow("negative head") << -5 << -1 << QStringList{"x"} << "@-5#-1#111#x";
        QTest::newRow("escapes") << 1 << 1 << QStringList{"a@b#c$d", "@#$"}
                                 << QString("@1#1#111#a\tb\x07" "c\x08" "d$\t\x07\x08");
    }
    void textForm()
    {
        QFETCH(int, serial);
        QFETCH(int, panel);
        QFETCH(QStringList, fields);
        QFETCH(QString, text);

        FieldsEvent event;
        event.m_nSerialId = serial;
        event.m_nPanelId = panel;
        event.m_fields = fields;
        QCOMPARE(event.toString(), text);
    }

    void escapesRoundTripPerField()
    {
        const QString field = "x@y#z$w";
        QCOMPARE(CfgEvent::unTranslate(CfgEvent::translate(field)), field);
        // A tab received from a panel cannot be told from an escaped "@".
        QCOMPARE(CfgEvent::unTranslate("a\tb"), QString("a@b"));
        QCOMPARE(CfgEvent::translate("plain text"), QString("plain text"));
    }

    void eventPointerTravelsThroughQueuedSignals()
    {
        QVERIFY(QMetaType::type("EventPtr") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("CfgEvent*") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("QList<EventPtr>") != QMetaType::UnknownType);
    }
};

QTEST_GUILESS_MAIN(tst_CfgEvent)
#include "tst_CfgEvent.moc"
