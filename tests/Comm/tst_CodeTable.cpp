#include "Comm/CIOCOM_VelaN.h"
#include "Comm/QovCodeTable.h"
#include "TestSupport.h"

#include <QFile>
#include <QSettings>
#include <QtTest>

namespace {

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

const QStringList kLanguages = {"English", "Spain", "France", "Italian",
                                "Hungarian", "Portuguese", "Turkish", "Russian"};

} // namespace

class tst_CodeTable : public QObject
{
    Q_OBJECT
private slots:
    void emptyTableFallsBackToLatin1AndAscii()
    {
        QovCodeTable table;
        QCOMPARE(table.Description2QovCode(QStringLiteral("Zone A")), QByteArray("Zone A"));
        QCOMPARE(table.Description2QovCode(QString(QChar(0x20AC))), QByteArray(1, '\0'));
        QCOMPARE(table.Description2QovCode(QString(QChar(0xE9))), QByteArray("\xE9"));
        QCOMPARE(table.QovCode2Description(QByteArray::fromHex("4100e9")),
                 QStringLiteral("A") + QChar(QChar::ReplacementCharacter));
    }

    void entriesOfTheActiveSection()
    {
        TempAppDir app;
        QVERIFY(app.isValid());
        const QByteArray ini = QByteArray("[Other]\n200=X\n")
            + "[Test]\n200=\xC3\x87\n66=BB\n300=Q\n44=\",\"\n45=a,b\n7=\n";
        QVERIFY(writeFile(app.filePath("QovCode.ini"), ini));
        QVERIFY(writeFile(app.filePath("Config.ini"), "[settings]\nlang=Test\n"));

        QovCodeTable table;
        table.getQovCode();
        // 200 is the C cedilla in this section, not the X of another one
        QCOMPARE(table.Description2QovCode(QString(QChar(0xC7))), QByteArray("\xC8"));
        QCOMPARE(table.QovCode2Description(QByteArray("\xC8")), QString(QChar(0xC7)));
        QCOMPARE(table.Description2QovCode(QStringLiteral("X")), QByteArray("X"));
        // a value of two characters is skipped: B keeps its Latin-1 value
        QCOMPARE(table.Description2QovCode(QStringLiteral("B")), QByteArray("\x42"));
        // codes are cut to a byte when sent; 300 cannot come back
        QCOMPARE(table.Description2QovCode(QStringLiteral("Q")), QByteArray("\x2C"));
        QVERIFY(table.m_hashIndex2QovCode.contains(300));
        // a quoted comma is one character; an unquoted list is no character
        QCOMPARE(table.QovCode2Description(QByteArray("\x2C")), QStringLiteral(","));
        QVERIFY(!table.m_hashIndex2QovCode.contains(45));
        // an empty value is the character U+0000
        QCOMPARE(table.Description2QovCode(QString(QChar(0))), QByteArray("\x07"));
    }

    void missingFilesGiveEmptyTables()
    {
        TempAppDir app;
        QVERIFY(app.isValid());
        QFile::remove(app.filePath("QovCode.ini"));
        QovCodeTable table;
        table.getQovCode();
        QVERIFY(table.isEmpty());

        QVERIFY(writeFile(app.filePath("QovCode.ini"), "[English]\n65=Z\n"));
        QFile::remove(app.filePath("Config.ini")); // no language: English
        table.getQovCode();
        QCOMPARE(table.QovCode2Description("A"), QStringLiteral("Z"));
    }

    // Every section of the shipped table reads back one character per
    // code, with no character on two codes and printable ASCII unchanged,
    // which fails when a quote, comma, semicolon ... is written unquoted.
    void shippedTableReadsBack()
    {
        TempAppDir app;
        QVERIFY(app.isValid());
        const QString path = app.filePath("QovCode.ini");
        {
            QSettings ini(path, QSettings::IniFormat);
            ini.setIniCodec("UTF-8");
            const QStringList groups = ini.childGroups();
            QCOMPARE(QSet<QString>(groups.begin(), groups.end()), QSet<QString>(kLanguages.begin(), kLanguages.end()));
        }

        for (const QString& lang : kLanguages) {
            QovCodeTable table;
            table.load(lang, path);
            QSettings raw(path, QSettings::IniFormat);
            raw.setIniCodec("UTF-8");
            raw.beginGroup(lang);
            QCOMPARE(table.m_hashIndex2QovCode.size(), raw.childKeys().size());
            QCOMPARE(table.m_hashQovCode2Index.size(), table.m_hashIndex2QovCode.size());
            for (int code = 32; code < 127; ++code)
                QCOMPARE(table.m_hashIndex2QovCode.value(code), QChar(code));
            for (auto it = table.m_hashIndex2QovCode.cbegin(); it != table.m_hashIndex2QovCode.cend(); ++it) {
                const QByteArray code(1, char(it.key()));
                QCOMPARE(table.Description2QovCode(table.QovCode2Description(code)), code);
            }
        }

        QovCodeTable russian;
        russian.load(QStringLiteral("Russian"), path);
        QCOMPARE(russian.Description2QovCode(QStringLiteral("\u042F\u044F")), QByteArray("\xDF\xFF"));
        QCOMPARE(russian.QovCode2Description("\xC0"), QStringLiteral("\u0410"));
    }

    // The language is read when a link is made: a change reaches the next link.
    void languageChangeTakesEffectAtNextLink()
    {
        TempAppDir app;
        QVERIFY(app.isValid());
        QVERIFY(writeFile(app.filePath("Config.ini"), "[settings]\nlang=Russian\n"));
        CIOCOM_VelaN first;
        const QString ya = QStringLiteral("\u044F");
        QCOMPARE(first.Description2QovCode(ya), QByteArray("\xFF"));

        QSettings(app.filePath("Config.ini"), QSettings::IniFormat).setValue("settings/lang", "English");
        QCOMPARE(first.Description2QovCode(ya), QByteArray("\xFF"));
        CIOCOM_VelaN next;
        QCOMPARE(next.Description2QovCode(ya), QByteArray(1, '\0'));
    }
};

QTEST_GUILESS_MAIN(tst_CodeTable)
#include "tst_CodeTable.moc"
