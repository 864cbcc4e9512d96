/*
 * Checks the template files a project starts from: their presence, the settings and their
 * pictures, the model table header, and the structure of both SQLite databases. initTestCase puts
 * the template directory in m_bin and the later checks build their paths from it. Databases in
 * that directory are opened read-only, while the one test that inserts rows works on a database
 * under its own TempAppDir. Named connections outlive the test that added them, until
 * cleanupTestCase removes them.
 */
#include "TestSupport.h"
#include "Manager/project.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {
// Columns that hold texts; every other column of the template holds numbers.
const QSet<QString>& textColumns()
{
    // Lookup is by column name alone and is case-sensitive, so a name listed here counts as text
    // in every table, as Description does in three of them.
    static const QSet<QString> names {
        QStringLiteral("ControllerName"), QStringLiteral("Description"), QStringLiteral("ZoneNo"),
        QStringLiteral("EndZoneNo"), QStringLiteral("panelName"), QStringLiteral("ForwordColor"),
        QStringLiteral("Content")};
    return names;
}

// Runs a query and returns the first column of its first row. SQL NULL comes back as an empty
// string, which the sums below rely on to fail when a column has no default.
QString scalar(QSqlDatabase db, const QString& sql)
{
    QSqlQuery query(db);
    // A failed or empty query yields its own SQL as the result, so the failing comparison shows
    // which statement was at fault.
    if (!query.exec(sql) || !query.next())
        return QStringLiteral("<error: %1>").arg(sql);
    return query.value(0).toString();
}
}

class tst_templates : public QObject
{
    Q_OBJECT
private:
    QString m_bin;
    QSqlDatabase m_db;

private slots:
    void initTestCase()
    {
        m_bin = TempAppDir::templateDir();
        // A failure here makes Qt Test skip the remaining test functions, since they all need this
        // directory.
        QVERIFY(QFileInfo(m_bin).isDir());
    }

    void programDirectoryHoldsEveryTemplate()
    {
        for (const char* file : {"QovFireSystem.db", "Log.db", "SysSet.xml", "Config.ini",
                                 "csvconfig/spec_EN.csv", "devico/00.png", "devico/19.png"})
            QVERIFY2(QFileInfo(m_bin + '/' + file).isFile(), file);
        QVERIFY(QFileInfo(m_bin + "/Projects").isDir());
    }

    void settingsTemplateCoversTheNamedDeviceTypes()
    {
        QFile file(m_bin + "/SysSet.xml");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDomDocument doc;
        QVERIFY(doc.setContent(&file, true));
        const QDomElement root = doc.documentElement();
        const QDomElement lumox = root.firstChildElement("LumoxFireController");
        // A missing element gives a null QDomElement whose attribute is an empty string, so a
        // broken path fails this comparison rather than crashing.
        QCOMPARE(lumox.firstChildElement("Controller").firstChildElement("ControllerType")
                     .attribute("deviceInLoop"), QStringLiteral("242"));
        QVERIFY(root.firstChildElement("ShareSetting").firstChildElement("SysSettings").hasAttribute("MaxZone"));

        QSet<int> codes;
        const QDomNodeList types = lumox.firstChildElement("DeviceType").elementsByTagName("Type");
        for (int i = 0; i < types.size(); ++i) {
            const QDomElement type = types.at(i).toElement();
            // A missing or non-numeric id becomes 0, which is not among the codes required below.
            codes.insert(type.attribute("id").toInt());
            QVERIFY(!type.attribute("name").isEmpty());
            // Every device type has its own picture, and it is a real image.
            const QString picture = m_bin + "/devico/" + type.attribute("picture") + ".png";
            QVERIFY2(!QImage(picture).isNull(), qPrintable(picture));
        }
        // These codes are a minimum and further types are allowed. An empty type list passes the
        // loop above unchecked and is caught here.
        for (int code : {1, 2, 3, 13, 40, 51, 52, 91, 92, 93, 94, 95})
            QVERIFY2(codes.contains(code), qPrintable(QString::number(code)));
        QVERIFY(!QImage(m_bin + "/devico/00.png").isNull());
    }

    void modelTableTemplateHasTheExactHeader()
    {
        QFile file(m_bin + "/csvconfig/spec_EN.csv");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is opened without text translation and readLine keeps the line ending, so the
        // spaces before commas and the CR LF are part of the match.
        QCOMPARE(file.readLine(), QByteArray("ERP,Device Model,Default Device Type ,Optional Device Type,"
                                             "Additional user defined device type,Device type \r\n"));
        // At end of file readLine returns nothing, so this requires something after the header.
        QVERIFY(!file.readLine().isEmpty());
    }

    void logTemplateIsAnEmptyValidDatabase()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "log");
        db.setDatabaseName(m_bin + "/Log.db");
        // Options take effect only when set before open. Read-only mode also stops SQLite from
        // creating the file if it is absent.
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        QVERIFY(db.open());
        QCOMPARE(scalar(db, "pragma integrity_check"), QStringLiteral("ok"));
        QCOMPARE(scalar(db, "select count(*) from sqlite_master"), QStringLiteral("0"));
        // A new project's log holds nothing an older program's renumber left.
        QCOMPARE(scalar(db, "pragma user_version"), QString::number(project::logVersion()));
        db.close();
    }

    void projectSchema_data()
    {
        // Each row lists the columns a table must have; extra columns in the template do not fail
        // the test.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("ControllerInfo") << "ControllerInfo" << QStringList {
            "ControllerID", "ControllerName", "Description", "ControllerType", "MachineType"};
        QTest::newRow("DeviceInfo") << "DeviceInfo" << QStringList {
            "ControllerID", "LoopId", "DevOneCode", "type", "ZoneNo", "ZoneLocalNo", "DeviceType",
            "PASProperty", "PanelNo", "Description", "IsOnline", "Spec", "config3"};
        QTest::newRow("PanelInfo") << "PanelInfo" << QStringList {
            "controllerId", "panelNo", "panelType", "panelName"};
        QTest::newRow("KeyInfo") << "KeyInfo" << QStringList {
            "id", "ControllerID", "PanelNo", "KeyNo", "Type", "DeviceType", "ZoneNo", "EndZoneNo",
            "DeviceNumber", "EndDeviceNumber", "KeyType", "KeyEventType", "LightColor"};
        QTest::newRow("ZoneInfo") << "ZoneInfo" << QStringList {
            "id", "ControllerId", "ZoneNo", "Description", "PAS", "SounderMode", "ResounderMode",
            "DelayMode", "WalkTest", "ForwordColor"};
        QTest::newRow("FormulaEx") << "FormulaEx" << QStringList {
            "Id", "ControllerId", "FormulaId", "Content"};
    }

    // Numbers have integer affinity, texts text affinity (a zone number keeps
    // its leading zeros).
    void projectSchema()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        // The slot runs once per table, and adding the same connection name again replaces the
        // previous connection.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "schema");
        db.setDatabaseName(m_bin + "/QovFireSystem.db");
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        QVERIFY(db.open());
        QSqlQuery info(db);
        QVERIFY(info.exec(QStringLiteral("pragma table_info(%1)").arg(table)));
        // Maps column name to declared type. Keys are case-sensitive, so ControllerID and
        // ControllerId are different here although SQLite treats them alike.
        QHash<QString, QString> declared;
        while (info.next())
            declared.insert(info.value(1).toString(), info.value(2).toString().toUpper());
        for (const QString& column : columns) {
            QVERIFY2(declared.contains(column), qPrintable(table + "." + column));
            const bool text = textColumns().contains(column);
            const QString type = declared.value(column);
            // SQLite derives affinity from parts of the declared type: INT gives integer, CHAR or
            // TEXT gives text. VARCHAR(20) would pass for a text column and fail for a number.
            QVERIFY2(text ? (type.contains("TEXT") || type.contains("CHAR")) : type.contains("INT"),
                     qPrintable(table + "." + column + " " + type));
        }
        db.close();
    }

    void deviceRowsTakeDefaultsAndNulls()
    {
        TempAppDir app;
        QVERIFY(app.isValid());
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "rows");
        db.setDatabaseName(app.filePath("QovFireSystem.db"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        // The loop copy inserts rows without controller and loop, then fills them in.
        QVERIFY(q.exec("INSERT INTO DeviceInfo (DevOneCode, ZoneNo, ZoneLocalNo, DeviceType) "
                       "VALUES ('9', '000012', '010', '3')"));
        QVERIFY(q.exec("INSERT INTO DeviceInfo (DevOneCode) VALUES ('10')"));
        // Neither insert names these three columns, so both rows must leave controller and loop
        // NULL while type falls back to 0.
        QCOMPARE(scalar(db, "select count(*) from DeviceInfo where ControllerID is NULL and LoopId is NULL and type=0"),
                 QStringLiteral("2"));
        QCOMPARE(scalar(db, "select typeof(DevOneCode) || typeof(ZoneLocalNo) || typeof(ZoneNo) from DeviceInfo where DevOneCode=9"),
                 QStringLiteral("integerintegertext"));
        // The quoted '010' went into an integer column and became 10, while '000012' kept its
        // zeros. The quoted '9' still matches because the column's affinity converts it.
        QCOMPARE(scalar(db, "select ZoneNo || '/' || ZoneLocalNo from DeviceInfo where DevOneCode='9'"),
                 QStringLiteral("000012/10"));
        // Quoted numbers sort as numbers.
        QCOMPARE(scalar(db, "select group_concat(DevOneCode) from (select DevOneCode from DeviceInfo order by DevOneCode desc)"),
                 QStringLiteral("10,9"));
        QVERIFY(q.exec("INSERT INTO KeyInfo (ControllerID, PanelNo, KeyNo, Type) VALUES ('1','1','1','1')"));
        // One NULL operand makes the whole sum NULL, so "0" shows that all four omitted columns
        // have a default.
        QCOMPARE(scalar(db, "select KeyType + KeyEventType + LightColor + DeviceType from KeyInfo"), QStringLiteral("0"));
        QVERIFY(q.exec("INSERT INTO ZoneInfo (id, ZoneNo, Description, ForwordColor) VALUES (1, '000001', 'Alarm Zone-0001', '')"));
        // ControllerId is left out of the insert too and must default to 0 here, unlike in
        // DeviceInfo, where it stays NULL.
        QCOMPARE(scalar(db, "select PAS + SounderMode + ResounderMode + DelayMode + WalkTest + ControllerId from ZoneInfo"),
                 QStringLiteral("0"));
        QVERIFY(q.exec("INSERT INTO ControllerInfo (ControllerID) VALUES ('5')"));
        // The text '5' was stored as the integer 5, so this second insert must be refused as a
        // duplicate.
        QVERIFY(!q.exec("INSERT INTO ControllerInfo (ControllerID) VALUES (5)"));
        db.close();
    }

    void cleanupTestCase()
    {
        // The tests' local handles are gone by now, which matters because removing a connection
        // still in use draws a Qt warning. connectionNames returns a separate list, so removal
        // does not disturb the loop.
        for (const QString& name : QSqlDatabase::connectionNames())
            QSqlDatabase::removeDatabase(name);
    }
};

// No GUI application is needed, as QImage can load pictures without one.
QTEST_GUILESS_MAIN(tst_templates)
#include "tst_templates.moc"
