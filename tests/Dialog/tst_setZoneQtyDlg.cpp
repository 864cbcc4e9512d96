#include "FileSizeLimit.h"
#include "BuildPaths.h"
#include "FixtureProject.h"
#include "LockHolder.h"
#include "ModalDriver.h"

#include "COM/config.h"
#include "Dialog/setZoneQtyDlg.h"
#include "Manager/dbManager.h"

#include <QDomDocument>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every element with its attributes, in document order, one line each; the
// zone quantity is left out and returned apart.
QStringList settingsOutline(const QByteArray& xml, QString* maxZone)
{
    QDomDocument doc;
    if (!doc.setContent(xml))
        return {"<unparsable>"};
    QStringList lines;
    std::function<void(const QDomElement&, const QString&)> walk = [&](const QDomElement& e, const QString& path) {
        const QString here = path + "/" + e.tagName();
        QStringList attrs;
        const QDomNamedNodeMap map = e.attributes();
        for (int i = 0; i < map.count(); ++i) {
            const QDomAttr a = map.item(i).toAttr();
            if (e.tagName() == "SysSettings" && a.name() == "MaxZone")
                *maxZone = a.value();
            else
                attrs << a.name() + "=" + a.value();
        }
        attrs.sort();
        lines << here + " " + attrs.join(" ");
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            walk(c, here);
    };
    walk(doc.documentElement(), QString());
    return lines;
}
} // namespace

class tst_setZoneQtyDlg : public QObject
{
    Q_OBJECT
private:
    QString settingsPath(const FixtureProject& fixture) const { return fixture.filePath("SysSet.xml"); }

    // Types the quantity over the selected field (an empty one deletes it)
    // and presses Ok on the shown dialog. `put` sets the text as it stands,
    // past the field's validator.
    static void pressOk(setZoneQtyDlg& dlg, const QString& qty, bool put = false)
    {
        auto* edit = dlg.findChild<QLineEdit*>("lineEditQty");
        edit->selectAll();
        if (put)
            edit->setText(qty);
        else if (qty.isEmpty())
            edit->del();
        else
            QTest::keyClicks(edit, qty);
        QTest::mouseClick(dlg.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    }

private slots:
    void initTestCase() { dbManager::setBusyTimeoutMs(LockHolder::RefusedAfterMs); }

    void opensWithTheStoredQuantity()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        setZoneQtyDlg dlg(nullptr);
        QCOMPARE(dlg.windowTitle(), QString("Set Zone Qty"));
        auto* edit = dlg.findChild<QLineEdit*>("lineEditQty");
        QCOMPARE(edit->text(), QString("100"));
        // A sign, letters and a fifth digit do not get in.
        edit->clear();
        QTest::keyClicks(edit, "-1a2345");
        QCOMPARE(edit->text(), QString("1234"));

        SysSetXmlInfo info = config::instance()->getSysSetXmlInfo();
        info.nMaxZone = 0;
        QVERIFY(config::instance()->setSysSetXmlInfo(info));
        setZoneQtyDlg fresh(nullptr);
        QCOMPARE(fresh.findChild<QLineEdit*>("lineEditQty")->text(), QString("0"));
    }

    void store_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored");  // MaxZone in memory and file afterwards
        QTest::addColumn<bool>("put");        // set past the validator

        QTest::newRow("3000") << "3000" << true << "3000" << false;
        QTest::newRow("empty stores 0") << "" << true << "0" << false;
        QTest::newRow("3001") << "3001" << false << "100" << false;
        QTest::newRow("9999") << "9999" << false << "100" << false;
        // A sign does not get in: the field keeps its number.
        QTest::newRow("plus typed") << "+" << true << "100" << false;
        QTest::newRow("plus in the field") << "+" << false << "100" << true;
        QTest::newRow("signed number in the field") << "+12" << false << "100" << true;
        QTest::newRow("blank in the field") << " 7" << false << "100" << true;
    }
    void store()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        QFETCH(bool, put);

        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        QString before;
        const QStringList outline = settingsOutline(readFile(settingsPath(fixture)), &before);
        QCOMPARE(before, QString("100"));

        ModalDriver driver;
        setZoneQtyDlg dlg(nullptr);
        dlg.show();
        pressOk(dlg, typed, put);
        QCOMPARE(dlg.result(), accepted ? int(QDialog::Accepted) : 0);
        QCOMPARE(dlg.isVisible(), !accepted);
        QCOMPARE(driver.boxes().size(), accepted ? 0 : 1);
        if (!accepted) {
            QCOMPARE(driver.boxes().at(0).title, QString("warning"));
            QCOMPARE(driver.boxes().at(0).text, QString("Out of range!"));
        }

        QString after;
        QCOMPARE(settingsOutline(readFile(settingsPath(fixture)), &after), outline);
        QCOMPARE(after, stored);
        QCOMPARE(config::instance()->getSysSetXmlInfo().nMaxZone, stored.toInt());
    }

    // A settings file that cannot be written: the user is told, the dialog
    // stays open and nothing changes, on disk or in memory.
    void unwritableSettings()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        const QByteArray file = readFile(settingsPath(fixture));
        ModalDriver driver;
        setZoneQtyDlg dlg(nullptr);
        dlg.show();

        {
            const FileSizeLimit limit(256);
            pressOk(dlg, "250");
        }

        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), 0);
        QVERIFY(ModalDriver::waitFor([&] { return !driver.boxes().isEmpty(); }));
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().at(0).title, QString("Error"));
        QVERIFY2(driver.boxes().at(0).text.contains("The zone quantity could not be saved")
                     && driver.boxes().at(0).text.contains(settingsPath(fixture)),
                 qPrintable(driver.boxes().at(0).text));
        QCOMPARE(readFile(settingsPath(fixture)), file);
        QCOMPARE(config::instance()->getSysSetXmlInfo().nMaxZone, 100);

        // Once the file can be written again, Ok stores.
        QTest::mouseClick(dlg.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(config::instance()->getSysSetXmlInfo().nMaxZone, 250);
    }

    // The zones of a raised quantity are made at Ok: when the store refuses
    // them (another program holds the project's write lock) the quantity
    // goes back, in memory and on disk, the zones stay as they were, the
    // user is told why and the dialog stays open.
    void refusedZonesKeepTheQuantity()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        QString before;
        const QStringList outline = settingsOutline(readFile(settingsPath(fixture)), &before);
        ModalDriver driver;
        setZoneQtyDlg dlg(nullptr);
        dlg.show();
        {
            LockHolder holder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"),
                              fixture.filePath(QStringLiteral("QovFireSystem.db")));
            QVERIFY2(holder.isLocked(), qPrintable(holder.errorText()));
            pressOk(dlg, "120");
            QVERIFY(ModalDriver::waitFor([&] { return !driver.boxes().isEmpty(); }));
        }
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), 0);
        QCOMPARE(driver.boxes().size(), 1);
        QVERIFY2(driver.boxes().at(0).text.startsWith("The zone quantity could not be saved"),
                 qPrintable(driver.boxes().at(0).text));
        QString after;
        QCOMPARE(settingsOutline(readFile(settingsPath(fixture)), &after), outline);
        QCOMPARE(after, QString("100"));
        QCOMPARE(config::instance()->getSysSetXmlInfo().nMaxZone, 100);
        QCOMPARE(TempProject::scalar("select count(*) from ZoneInfo"), 100);

        // Once the lock is gone, Ok makes the zones.
        QTest::mouseClick(dlg.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(TempProject::scalar("select count(*) from ZoneInfo"), 120);
        QCOMPARE(config::instance()->getSysSetXmlInfo().nMaxZone, 120);
    }
};

QTEST_MAIN(tst_setZoneQtyDlg)
#include "tst_setZoneQtyDlg.moc"
