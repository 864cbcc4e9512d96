#include "AnsweringPanels.h"
#include "BuildPaths.h"
#include "FileBytes.h"
#include "FileSizeLimit.h"
#include "FixtureProject.h"
#include "LockHolder.h"
#include "ModalDriver.h"
#include "TableDriver.h"
#include "TableWindow.h"
#include "TreeItems.h"
#include "treeWidget.h"

#include "COM/CGlobal.h"
#include "Comm/CfgEvent.h"
#include "Manager/dbManager.h"
#include "Manager/fileManager.h"
#include "Manager/specManager.h"
#include "UI/nodeTransDlg.h"
#include "UI/zcb/QWidgetHandKeyDefineLumox.h"
#include "UI/zcb_VelaN/QWidgetHandKeyDefine_VelaN.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

namespace {

// The first column of the first row as text; "<none>" without a row.
QString storedText(const QString& sql)
{
    QSqlQuery query(TempProject::db());
    if (!query.exec(sql) || !query.next())
        return QStringLiteral("<none>");
    return query.value(0).toString();
}

// The main window on the fixture with a modal driver and scripted panels.links.
struct Site
{
    FixtureProject fixture;
    ModalDriver driver;
    TableWindow w{QSize(1400, 900)};
    // The engine keeps the program's answer periods: its panels answer
    // every event, and a loaded machine must not see a time-out and a resend.
    AnsweringPanels panels{w.window};

    QString dbFile() const { return fixture.filePath(QStringLiteral("QovFireSystem.db")); }

    // While `refusing`, lock() has another process take the project's write
    // lock (an edit calls it where the user's store begins).
    bool refusing = false;
    std::unique_ptr<LockHolder> holder;
    void lock()
    {
        if (!refusing || holder)
            return;
        holder.reset(new LockHolder(BuildPaths::lockHolder(), QStringLiteral("QSQLITE"), dbFile()));
        QVERIFY2(holder->isLocked(), qPrintable(holder->errorText()));
    }

    QList<ModalDriver::Box> errorBoxes() const
    {
        QList<ModalDriver::Box> boxes;
        for (const ModalDriver::Box& box : driver.boxes())
            if (box.title == QLatin1String("Error"))
                boxes << box;
        return boxes;
    }

    // To Panel on the shown node; what the panel was sent, as text. `first`
    // answers a dialog asked before the link's (the panel a zone goes to).
    QString sent(bool serial, const QVariantMap& first = {})
    {
        panels.links.clear();
        if (!first.isEmpty())
            driver.fillDialog(first, "OK");
        driver.fillDialog(serial ? QVariantMap{{"comboBox", "/dev/scripted"}} : QVariantMap(), "OK");
        QTest::mouseClick(w.button("btnDownload"), Qt::LeftButton);
        ModalDriver::waitFor([&] { return !panels.links.isEmpty() && w.button("btnDownload")->isEnabled(); }, 20000);
        settleEvents();
        return panels.links.isEmpty() ? QString() : panels.links.last()->sentTexts().join(QLatin1Char('\n'));
    }

    // The fields of each event of `type` the last To Panel sent, each
    // between bars: "|f1$f2$...|f1$...|".
    QString sentFields(int type) const
    {
        QString fields = QStringLiteral("|");
        if (panels.links.isEmpty())
            return fields;
        const QStringList texts = panels.links.last()->sentTexts();
        const QList<int> types = panels.links.last()->sentTypes();
        for (int i = 0; i < texts.size() && i < types.size(); ++i)
            if (types.at(i) == type)
                fields += texts.at(i).section(QLatin1Char('#'), 3) + QLatin1Char('|');
        return fields;
    }

    // The controllers the last To Panel addressed, as "panels 1,2|".
    QString sentPanels() const
    {
        QSet<int> addressed;
        if (!panels.links.isEmpty())
            for (const QString& text : panels.links.last()->sentTexts())
                addressed << text.section(QLatin1Char('#'), 1, 1).toInt();
        return QStringLiteral("panels ") + numbers(addressed);
    }

    // The loops whose devices the last To Panel sent, as "loops 1,12|".
    QString sentLoops() const
    {
        QSet<int> loops;
        if (!panels.links.isEmpty())
            loops = QSet<int>(panels.links.last()->loops.begin(), panels.links.last()->loops.end());
        return QStringLiteral("loops ") + numbers(loops);
    }

    static QString numbers(const QSet<int>& set)
    {
        QList<int> sorted = set.values();
        std::sort(sorted.begin(), sorted.end());
        QStringList texts;
        for (int n : sorted)
            texts << QString::number(n);
        return texts.join(QLatin1Char(',')) + QLatin1Char('|');
    }

    // A tree menu entry chosen, its dialog answered with these fields; the
    // lock is taken while the menu is open (the menu's click reads the
    // controller first).
    bool panelMenu(const QStringList& path, const QString& entry, const QVariantMap& fields)
    {
        if (!fields.isEmpty())
            driver.fillDialog(fields, "btnOk");
        return w.menu(driver, path, entry, [this] { lock(); });
    }

    // Presses a tool button whose dialog shows a table and runs `work` on the
    // dialog and its table, sized to show them; false when no dialog came.
    bool inTableDialog(const char* button, const std::function<void(QWidget*, QTableView*)>& work)
    {
        bool ran = false;
        driver.handleModal([&](QWidget* dialog) {
            ran = true;
            dialog->resize(950, 800);
            settleEvents();
            work(dialog, dialog->findChild<QTableView*>("tableView"));
        });
        QTest::mouseClick(w.button(button), Qt::LeftButton);
        return ran;
    }

    QPushButton* pageButton(const QString& name) const { return w.area->findChild<QPushButton*>(name); }
};

// A Lumox key pop-up answered: key 5 becomes a zone key of zone 000002.
void defineLumoxKey(Site& s)
{
    QTest::mouseClick(s.pageButton("pbLabelKey_5"), Qt::LeftButton);
    auto* popup = s.w.area->findChild<QWidgetHandKeyDefineLumox*>();
    QVERIFY(popup && popup->isVisible());
    auto* function = popup->findChild<QComboBox*>("comboBox_function");
    function->setCurrentIndex(function->findData(HK_ZONE));
    emit function->activated(function->currentIndex());
    auto* zone = popup->findChild<QComboBox*>("comboBox_zone_zoneNum");
    zone->setCurrentIndex(zone->findText("000002"));
    // The pop-up reads its choices when it opens; the lock comes before OK.
    s.lock();
    QTest::mouseClick(popup->findChild<QPushButton*>("btn_ok"), Qt::LeftButton);
}

QPushButton* velaTile(Site& s, int key)
{
    QWidget* tile = s.w.area->findChild<QWidget*>(QString("pbLabelKey_%1").arg(key));
    return tile ? tile->findChild<QPushButton*>("pbLabelKey") : nullptr;
}

// A VelaN key pop-up answered: key 3 becomes a sounder of zone 000002.
void defineVelaKey(Site& s)
{
    QTest::mouseClick(velaTile(s, 3), Qt::LeftButton);
    auto* popup = s.w.area->findChild<QWidgetHandKeyDefine_VelaN*>();
    QVERIFY(popup && popup->isVisible());
    popup->findChild<QComboBox*>("comboBox_function")->setCurrentText("Zone Indication");
    popup->findChild<QComboBox*>("comboBox_zone_zoneNum")->setCurrentText("000002");
    s.lock();
    QTest::mouseClick(popup->findChild<QPushButton*>("btn_ok"), Qt::LeftButton);
}

// The Alarm box of panel 2 in the Main controller's group form.
QTableWidget* groupEvents(Site& s)
{
    return s.w.area->findChild<QTableWidget*>("tableWidget_Event");
}

void clickGroupBox(Site& s)
{
    clickCheckBox(groupEvents(s), 1, 1);
}

// One edit path of the window: where it is, the edit as a user makes it,
// what the window shows of the value, where it is stored and what it
// becomes once the store takes it; optionally what a To Panel then sends.
struct EditPath
{
    const char* name;
    QStringList node;
    std::function<void(Site&)> edit;
    std::function<QString(Site&)> shown;
    QString sql;
    QString edited;                     // stored and shown once accepted
    std::function<QString(Site&)> sent; // null: the path sends nothing of it
    QString sentMark;                   // what the stored value looks like on the wire
    bool locksItself = false;           // the edit takes the lock where its store begins
    QString refusedMark = QStringLiteral("Refused"); // the refused value on the wire
};

QString cellOf(Site& s, int row, int column)
{
    return s.w.cell(row, column);
}

QList<EditPath> editPaths()
{
    enum { DevZoneNo = 1, DevId = 3, DevDescription = 10, RepeaterDescription = 5, ZoneName = 1, ZoneColour = 2 };
    const auto treeCaptions = [](Site& s) { return childCaptions(itemAt(s.w.tree, {})).join(','); };
    return {
        {"device cell", {"1-Main", "Loop", "Loop1"},
         [](Site& s) { typeAndEnter(doubleClickCell(s.w.view, 0, DevDescription), "Refused"); },
         [](Site& s) { return cellOf(s, 0, DevDescription); },
         "select Description from DeviceInfo where ControllerID = 1 and LoopId = 1 and DevOneCode = 1 and type = 0",
         "Refused",
         [](Site& s) {
             s.w.view->clearSelection();
             s.w.view->selectionModel()->select(s.w.model()->index(0, 0), QItemSelectionModel::Select);
             return s.sent(false);
         },
         "Entrance"},
        // Set Default Value over a device's row: the reset's refusal is told
        // with the store's reason, as a cell's is.
        {"device defaults", {"1-Main", "Loop", "Loop1"},
         [](Site& s) {
             dragSelect(s.w.view, 0, DevZoneNo, 0, DevId);
             s.driver.chooseMenu("&Set Default Value");
             rightClickCell(s.w.view, 0, DevZoneNo);
         },
         [](Site& s) { return cellOf(s, 0, DevDescription); },
         "select Description from DeviceInfo where ControllerID = 1 and LoopId = 1 and DevOneCode = 1 and type = 0",
         "",
         [](Site& s) {
             s.w.view->clearSelection();
             s.w.view->selectionModel()->select(s.w.model()->index(0, 0), QItemSelectionModel::Select);
             return s.sent(false);
         },
         "Entrance"},
        {"repeater cell", {"1-Main", "Repeater"},
         [](Site& s) { typeAndEnter(doubleClickCell(s.w.view, 0, RepeaterDescription), "Refused"); },
         [](Site& s) { return cellOf(s, 0, RepeaterDescription); },
         "select Description from DeviceInfo where ControllerID = 1 and DevOneCode = 1 and type = 3", "Refused",
         [](Site& s) {
             s.w.view->clearSelection();
             s.w.view->selectionModel()->select(s.w.model()->index(0, 0), QItemSelectionModel::Select);
             return s.sent(false);
         },
         "Lobby repeater"},
        {"zone cell", {"Zone"}, [](Site& s) { typeAndEnter(doubleClickCell(s.w.view, 0, ZoneName), "Refused"); },
         [](Site& s) { return cellOf(s, 0, ZoneName); }, "select Description from ZoneInfo where id = 1", "Refused",
         [](Site& s) { return s.sent(false, {{"comboBox_PanelType", "1-Main"}}); }, "Ground floor"},
        // The zone colour is the window's own: no panel is sent it.
        {"zone colour", {"Zone"},
         [](Site& s) {
             s.driver.answerColor(QColor(Qt::red));
             doubleClickCell(s.w.view, 0, ZoneColour);
         },
         [](Site& s) { return cellOf(s, 0, ZoneColour); }, "select ForwordColor from ZoneInfo where id = 1",
         QString(), nullptr, QString()},
        {"loop card", {"1-Main", "Loop"},
         [](Site& s) { chooseEntry(doubleClickCell(s.w.view, 3, 1), "DACR Card"); },
         [](Site& s) { return cellOf(s, 3, 1); },
         "select count(*) from PanelInfo where controllerId = 1 and panelNo = 4 and panelType <> 3", "DACR Card",
         [](Site& s) {
             s.sent(false);
             return s.sentFields(CfgEvent::CardInfoDefine);
         },
         "|6$7$106$99$99$-1$"},
        {"key panel count", {"1-Main", "ZCP"}, [](Site& s) { chooseEntry(doubleClickCell(s.w.view, 0, 1), "3"); },
         [](Site& s) { return cellOf(s, 0, 1); },
         "select count(*) from PanelInfo where controllerId = 1 and panelType = 3", "3",
         [](Site& s) {
             s.sent(false);
             return s.sentFields(CfgEvent::CardInfoDefine);
         },
         "|98$98$98$98$98$2$"},
        {"loop add", {"10-Lumo8", "Loop"},
         [](Site& s) {
             chooseEntry(s.w.area->findChild<QComboBox*>("comboBox_loopAdd"), "3");
             QTest::mouseClick(s.w.area->findChild<QPushButton*>("pushButton_add"), Qt::LeftButton);
         },
         [](Site& s) {
             QStringList texts;
             auto* loops = s.w.area->findChild<QComboBox*>("comboBox_loopDel");
             for (int i = 0; loops && i < loops->count(); ++i)
                 texts << loops->itemText(i);
             return texts.join(',');
         },
         "select count(*) from PanelInfo where controllerId = 10 and panelNo = 3 and panelType <> 3", "1,3",
         // A serial panel's loops go out from the controller's node.
         [](Site& s) {
             if (!s.w.open({"10-Lumo8"}))
                 return QString("<no controller>");
             s.sent(true);
             return s.sentLoops();
         },
         "loops 1,12|"},
        {"loop paste", {"1-Main", "Loop", "Loop2"},
         [](Site& s) {
             QVERIFY(s.w.menu(s.driver, {"1-Main", "Loop", "Loop1"}, "Loop copy"));
             QVERIFY(s.w.menu(s.driver, {"1-Main", "Loop", "Loop2"}, "Loop paste", [&s] { s.lock(); }));
         },
         [](Site& s) { return cellOf(s, 0, DevDescription); },
         "select Description from DeviceInfo where ControllerID = 1 and LoopId = 2 and DevOneCode = 1 and type = 0",
         "Entrance",
         [](Site& s) {
             s.w.view->clearSelection();
             s.w.view->selectionModel()->select(s.w.model()->index(0, 0), QItemSelectionModel::Select);
             s.sent(false);
             return s.sentLoops();
         },
         "loops 2|", true, "Entrance"},
        // A controller added or removed is no value a panel is sent: the
        // tree shows what is stored, and To Panel walks the tree.
        {"add panel", {},
         [](Site& s) { s.panelMenu({}, "Add Panel", {{"cmbPanelId", "12"}, {"textEditPanelName", "Lobby"}}); },
         treeCaptions, "select count(*) from DeviceInfo where ControllerID = 12",
         "1-Main,2-Vela,4-Remote,10-Lumo8,12-Lobby,Zone", nullptr, QString(), true},
        // A new id is what the panel hears: its number on every event.
        {"edit panel", {},
         [](Site& s) {
             s.panelMenu({"2-Vela"}, "Edit Panel", {{"cmbPanelId", "7"}, {"textEditPanelName", "Refused"}});
         },
         treeCaptions, "select ControllerName from ControllerInfo where ControllerID = 2",
         "1-Main,4-Remote,7-Refused,10-Lumo8,Zone",
         [](Site& s) {
             if (!s.w.open({"2-Vela", "ZCP", "ZCP1"}))
                 return QString("<no key panel>");
             s.sent(true);
             return s.sentPanels();
         },
         "panels 2|", true},
        {"delete panel", {},
         [](Site& s) {
             s.driver.answerBox(QMessageBox::Yes); // a confirmation, if one is asked
             s.panelMenu({"4-Remote"}, "Delete Panel", {});
         },
         treeCaptions, "select count(*) from ControllerInfo where ControllerID = 4", "1-Main,2-Vela,10-Lumo8,Zone",
         nullptr, QString(), true},
        {"Lumox key", {"1-Main", "ZCP", "ZCP1"}, defineLumoxKey,
         [](Site& s) { return s.pageButton("pbLabelKey_5")->text(); },
         "select ZoneNo from KeyInfo where ControllerID = 1 and PanelNo = 1 and KeyNo = 5 and Type = 2",
         "Sounder\n Z:000002",
         [](Site& s) {
             s.sent(false);
             return s.sentFields(CfgEvent::ZCPKeyInfoDefine);
         },
         "|1$5$0$0$$$0$0|", true},
        {"VelaN key", {"2-Vela", "ZCP", "ZCP1"}, defineVelaKey, [](Site& s) { return velaTile(s, 3)->text(); },
         "select KeyType from KeyInfo where ControllerID = 2 and PanelNo = 1 and KeyNo = 3",
         "Zone Indication\nZ:000002",
         [](Site& s) {
             s.sent(true);
             return s.sentFields(CfgEvent::ZCPKeyInfoDefine);
         },
         "|1$3$0$0$$$0$0|", true},
        {"group box", {"1-Main", "Net Group"}, clickGroupBox,
         [](Site& s) { return QString::number(groupEvents(s)->item(1, 1)->checkState()); },
         "select groupdata from GroupInfo_1 where panelid = 2", QString::number(Qt::Unchecked),
         [](Site& s) {
             s.sent(false);
             return s.sentFields(CfgEvent::GroupInfoDefine);
         },
         "|2$250$128$1|"},
    };
}

} // namespace

class tst_refusedEdits : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { dbManager::setBusyTimeoutMs(LockHolder::RefusedAfterMs); }

    void init()
    {
        CGlobal::instance()->setNetMode(false);
    }

    void refusedEditKeepsTheStoredValue_data()
    {
        QTest::addColumn<int>("path");
        const QList<EditPath> paths = editPaths();
        for (int i = 0; i < paths.size(); ++i)
            QTest::newRow(paths.at(i).name) << i;
    }

    // Another process holds the project's write lock: the edit is refused,
    // said once with the store's reason, the window shows the stored value,
    // Back stays as it was and nothing is stored; a To Panel sends the stored
    // value. With the lock gone the same edit lands.
    void refusedEditKeepsTheStoredValue()
    {
        QFETCH(int, path);
        const EditPath p = editPaths().at(path);
        Site s;
        QVERIFY(s.fixture.isValid());
        if (!p.node.isEmpty())
            QVERIFY(s.w.open(p.node));
        const QString shownBefore = p.shown(s);
        const QString storedBefore = storedText(p.sql);
        const bool backBefore = s.w.button("btnBack")->isEnabled();
        {
            s.refusing = true;
            if (!p.locksItself)
                s.lock();
            QElapsedTimer waited;
            waited.start();
            p.edit(s);
            QVERIFY(s.holder);
            QVERIFY(ModalDriver::waitFor([&] { return !s.errorBoxes().isEmpty(); }, 15000));
            settleEvents();
            QVERIFY2(waited.elapsed() < 10000, qPrintable(QString("the window waited %1 ms").arg(waited.elapsed())));
            QCOMPARE(s.errorBoxes().size(), 1);
            QVERIFY2(s.errorBoxes().first().text.contains("database is locked"),
                     qPrintable(s.errorBoxes().first().text));
            QCOMPARE(p.shown(s), shownBefore);
            QCOMPARE(s.w.button("btnBack")->isEnabled(), backBefore);
            s.holder.reset();
            s.refusing = false;
        }
        QCOMPARE(storedText(p.sql), storedBefore);
        QCOMPARE(p.shown(s), shownBefore);
        if (p.sent) {
            const QString sent = p.sent(s);
            QVERIFY2(sent.contains(p.sentMark), qPrintable(sent));
            QVERIFY2(!sent.contains(p.refusedMark), qPrintable(sent));
        }

        s.driver.clear();
        if (!p.node.isEmpty())
            QVERIFY(s.w.open(p.node));
        p.edit(s);
        settleEvents();
        QTest::qWait(50);
        QVERIFY(s.errorBoxes().isEmpty());
        QVERIFY(storedText(p.sql) != storedBefore);
        if (!p.edited.isNull())
            QCOMPARE(p.shown(s), p.edited);
    }

    void refusedSettingsFileKeepsTheStoredValue_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("column");
        // How a To Panel from the dialog names the row and where the value goes.
        QTest::addColumn<int>("sentType");
        QTest::addColumn<int>("keyColumn");
        QTest::addColumn<int>("keyField");
        QTest::addColumn<int>("valueField");
        QTest::newRow("device type table")
            << "btnDeviceType" << "SysSet.xml" << 1 << int(CfgEvent::DevNameInfoDefine) << 0 << 0 << 3;
        QTest::newRow("device model table")
            << "btnModuleType" << "csvconfig/spec_EN.csv" << 2 << int(CfgEvent::SpecInfoDefine) << 1 << 2 << 3;
    }

    // The device type and model tables live in files: a file that cannot be
    // written keeps its content, the table shows it, the user is told, and
    // the dialog's To Panel sends what the file holds.
    void refusedSettingsFileKeepsTheStoredValue()
    {
        QFETCH(QString, button);
        QFETCH(QString, file);
        QFETCH(int, column);
        QFETCH(int, sentType);
        QFETCH(int, keyColumn);
        QFETCH(int, keyField);
        QFETCH(int, valueField);
        Site s;
        QVERIFY(s.fixture.isValid());
        QVERIFY(s.w.open({"1-Main"}));
        const QString path = fileManager::getPrjPath() + "/" + file;
        const auto bytes = [&path] { return fileBytes(path); };
        const QByteArray before = bytes();
        QVERIFY(s.inTableDialog(button.toLatin1().constData(), [&](QWidget* dialog, QTableView* view) {
            // A row whose editor offers another value.
            int row = 0;
            for (; row < view->model()->rowCount(); ++row) {
                if (!(view->model()->flags(view->model()->index(row, column)) & Qt::ItemIsEditable))
                    continue;
                auto* combo = qobject_cast<QComboBox*>(doubleClickCell(view, row, column));
                const bool choice = !combo || combo->count() > 1;
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                settleEvents();
                if (choice)
                    break;
            }
            const QModelIndex cell = view->model()->index(row, column);
            QVERIFY(cell.isValid());
            const QString shown = cell.data().toString();
            // The user's edit: a new name typed, or another default chosen.
            const auto edit = [&] {
                QWidget* editor = doubleClickCell(view, row, column);
                QVERIFY(editor);
                if (auto* combo = qobject_cast<QComboBox*>(editor)) {
                    const int other = combo->currentIndex() == 0 ? 1 : 0;
                    QVERIFY(chooseEntry(combo, combo->itemText(other)));
                } else {
                    typeAndEnter(editor, "Refused");
                }
                settleEvents();
            };
            {
                FileSizeLimit limit(1);
                edit();
            }
            ModalDriver::waitFor([&] { return !s.errorBoxes().isEmpty(); });
            QCOMPARE(s.errorBoxes().size(), 1);
            QCOMPARE(cell.data().toString(), shown);
            QCOMPARE(bytes(), before);

            const QString key = view->model()->index(row, keyColumn).data().toString();
            const int records = static_cast<nodeTransDlg*>(dialog)->getTransData().size();
            s.panels.links.clear();
            s.driver.fillDialog({}, "OK");
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnDownload"), Qt::LeftButton);
            QVERIFY(ModalDriver::waitFor(
                [&] { return !s.panels.links.isEmpty() && s.panels.links.last()->sentTypes().count(sentType) == records; },
                20000));
            settleEvents();
            QStringList sent;
            for (const QString& fields : s.sentFields(sentType).split(QLatin1Char('|'), Qt::SkipEmptyParts))
                if (fields.section(QLatin1Char('$'), keyField, keyField) == key)
                    sent << fields.section(QLatin1Char('$'), valueField, valueField);
            QCOMPARE(sent, QStringList{shown});

            QTest::qWait(QApplication::doubleClickInterval() + 20);
            edit();
            QVERIFY(cell.data().toString() != shown);
            dialog->close();
        }));
        QCOMPARE(s.errorBoxes().size(), 1);
        QVERIFY(bytes() != before);
    }

    // The allowed types of a device model, edited in a dialog of their own:
    // a refused Ok keeps the file, the record and the table as stored, says
    // so once, and the model dialog's To Panel sends what the file holds.
    void refusedModelInsertKeepsTheStoredTypes()
    {
        Site s;
        QVERIFY(s.fixture.isValid());
        {
            specManager models;
            models.initData(0, 0);
            models.m_mapData.clear();
            SpecPtr spec(new Spec);
            spec->erp = "2";
            spec->name = "Model B";
            spec->defaultDevType = "02-B";
            spec->listDevType = QStringList{"01-A", "02-B"};
            spec->listDevTypeCanInsert = QStringList{"02-B", "03-C"};
            models.m_mapData.insert(spec->erp, QVariant::fromValue(spec));
            QVERIFY(models.save(false));
        }
        QVERIFY(s.w.open({"1-Main"}));
        const QString path = fileManager::getPrjPath() + "/csvconfig/spec_EN.csv";
        const QByteArray before = fileBytes(path);
        bool ran = false;
        s.driver.handleModal([&](QWidget* dialog) {
            ran = true;
            auto* view = dialog->findChild<QTableView*>("tableView");
            const QModelIndex allowed = view->model()->index(0, 3);
            const QString shown = allowed.data().toString();
            QCOMPARE(shown, QString("01-A\n02-B\n"));
            // "03-C" inserted in the insert dialog, then Ok.
            const auto insertType = [&] {
                s.driver.handleModal([&](QWidget* insert) {
                    auto* ops = insert->findChild<QTableWidget*>("tableWidgetInsert");
                    QVERIFY(chooseEntry(doubleClickCell(ops, 1, 1), "Insert"));
                    settleEvents();
                    QTest::mouseClick(insert->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
                });
                QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  view->visualRect(allowed).center());
                settleEvents();
            };
            {
                FileSizeLimit limit(1);
                insertType();
            }
            QVERIFY(ModalDriver::waitFor([&] { return !s.errorBoxes().isEmpty(); }));
            settleEvents();
            QCOMPARE(s.errorBoxes().size(), 1);
            QCOMPARE(allowed.data().toString(), shown);
            QCOMPARE(fileBytes(path), before);

            s.panels.links.clear();
            s.driver.fillDialog({}, "OK");
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnDownload"), Qt::LeftButton);
            QVERIFY(ModalDriver::waitFor(
                [&] { return !s.panels.links.isEmpty() && s.panels.links.last()->sentTypes().contains(CfgEvent::SpecInfoDefine); },
                20000));
            settleEvents();
            QCOMPARE(s.sentFields(CfgEvent::SpecInfoDefine), QString("|1$2$Model B$02-B$2$01-A$02-B$2$02-B$03-C|"));

            insertType();
            QCOMPARE(allowed.data().toString(), QString("01-A\n02-B\n03-C\n"));
            dialog->close();
        });
        QTest::mouseClick(s.w.button("btnModuleType"), Qt::LeftButton);
        QVERIFY(ran);
        QCOMPARE(s.errorBoxes().size(), 1);
        QVERIFY(fileBytes(path) != before);
    }

    // Back refused: the edit stays shown, stored and sent, and Back stays
    // enabled; with the store free, Back undoes an edit.
    void refusedUndoKeepsTheEdit()
    {
        enum { DevDescription = 10 };
        Site s;
        QVERIFY(s.fixture.isValid());
        QVERIFY(s.w.open({"1-Main", "Loop", "Loop1"}));
        const QString sql =
            "select Description from DeviceInfo where ControllerID = 1 and LoopId = 1 and DevOneCode = 1 and type = 0";
        typeAndEnter(doubleClickCell(s.w.view, 0, DevDescription), "Edited");
        settleEvents();
        QCOMPARE(storedText(sql), QString("Edited"));
        QVERIFY(s.w.button("btnBack")->isEnabled());

        s.refusing = true;
        s.lock();
        QTest::mouseClick(s.w.button("btnBack"), Qt::LeftButton);
        QVERIFY(ModalDriver::waitFor([&] { return !s.errorBoxes().isEmpty(); }, 15000));
        settleEvents();
        QCOMPARE(s.errorBoxes().size(), 1);
        QVERIFY2(s.errorBoxes().first().text.contains("database is locked"), qPrintable(s.errorBoxes().first().text));
        QCOMPARE(s.w.cell(0, DevDescription), QString("Edited"));
        QVERIFY(s.w.button("btnBack")->isEnabled());
        s.holder.reset();
        s.refusing = false;
        QCOMPARE(storedText(sql), QString("Edited"));
        s.w.view->clearSelection();
        s.w.view->selectionModel()->select(s.w.model()->index(0, 0), QItemSelectionModel::Select);
        const QString sent = s.sent(false);
        QVERIFY2(sent.contains("Edited") && !sent.contains("Entrance"), qPrintable(sent));

        // The transfer leaves Back as the node can undo: still on, and a new
        // edit is undone first, then the one kept above.
        QVERIFY(s.w.button("btnBack")->isEnabled());
        s.driver.clear();
        typeAndEnter(doubleClickCell(s.w.view, 0, DevDescription), "Again");
        settleEvents();
        QVERIFY(s.w.button("btnBack")->isEnabled());
        QTest::mouseClick(s.w.button("btnBack"), Qt::LeftButton);
        settleEvents();
        QVERIFY(s.errorBoxes().isEmpty());
        QCOMPARE(s.w.cell(0, DevDescription), QString("Edited"));
        QCOMPARE(storedText(sql), QString("Edited"));
        QVERIFY(s.w.button("btnBack")->isEnabled());
        QTest::mouseClick(s.w.button("btnBack"), Qt::LeftButton);
        settleEvents();
        QCOMPARE(storedText(sql), QString("Entrance"));
        QVERIFY(!s.w.button("btnBack")->isEnabled());
    }

    void refusedCommitPutsMemoryBack_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("Back") << "Back";
        QTest::newRow("Lumox key") << "Lumox key";
    }

    // The store takes the write and refuses the commit (a deferred check
    // fails there): what the write changed in memory goes back, the window
    // shows the stored value and a To Panel sends it.
    void refusedCommitPutsMemoryBack()
    {
        QFETCH(QString, path);
        enum { DevDescription = 10 };
        const bool back = path == "Back";
        Site s;
        QVERIFY(s.fixture.isValid());
        QVERIFY(s.w.open(back ? QStringList{"1-Main", "Loop", "Loop1"} : QStringList{"1-Main", "ZCP", "ZCP1"}));
        if (back) {
            typeAndEnter(doubleClickCell(s.w.view, 0, DevDescription), "Edited");
            settleEvents();
            QVERIFY(s.w.button("btnBack")->isEnabled());
        }
        const auto shown = [&] {
            return back ? s.w.cell(0, DevDescription) : s.pageButton("pbLabelKey_5")->text();
        };
        const QString shownBefore = shown();
        for (const char* sql :
             {"PRAGMA foreign_keys = ON", "CREATE TABLE RefuseParent (id INTEGER PRIMARY KEY)",
              "CREATE TABLE RefuseChild (p INTEGER REFERENCES RefuseParent(id) DEFERRABLE INITIALLY DEFERRED)",
              "CREATE TRIGGER RefuseDev AFTER UPDATE ON DeviceInfo BEGIN INSERT INTO RefuseChild VALUES (1); END",
              "CREATE TRIGGER RefuseKeyUpdate AFTER UPDATE ON KeyInfo BEGIN INSERT INTO RefuseChild VALUES (1); END",
              "CREATE TRIGGER RefuseKeyInsert AFTER INSERT ON KeyInfo BEGIN INSERT INTO RefuseChild VALUES (1); END"})
            QVERIFY(TempProject::exec(QLatin1String(sql)));

        if (back)
            QTest::mouseClick(s.w.button("btnBack"), Qt::LeftButton);
        else
            defineLumoxKey(s);
        QVERIFY(ModalDriver::waitFor([&] { return !s.errorBoxes().isEmpty(); }));
        settleEvents();
        QCOMPARE(s.errorBoxes().size(), 1);
        QVERIFY2(s.errorBoxes().first().text.contains("FOREIGN KEY"), qPrintable(s.errorBoxes().first().text));
        QCOMPARE(shown(), shownBefore);
        QCOMPARE(TempProject::scalar("select count(*) from RefuseChild"), 0);
        if (back) {
            QVERIFY(s.w.button("btnBack")->isEnabled());
            QCOMPARE(storedText("select Description from DeviceInfo where ControllerID = 1 and LoopId = 1 and "
                                "DevOneCode = 1 and type = 0"),
                     QString("Edited"));
            s.w.view->clearSelection();
            s.w.view->selectionModel()->select(s.w.model()->index(0, 0), QItemSelectionModel::Select);
            const QString sent = s.sent(false);
            QVERIFY2(sent.contains("Edited") && !sent.contains("Entrance"), qPrintable(sent));
        } else {
            s.sent(false);
            QVERIFY2(s.sentFields(CfgEvent::ZCPKeyInfoDefine).contains("|1$5$0$0$$$0$0|"),
                     qPrintable(s.sentFields(CfgEvent::ZCPKeyInfoDefine)));
        }
    }

    // The device type table writes the settings file per cell: a name typed
    // over two selected rows whose second write the disk refuses leaves the
    // file, and the table, as they were.
    void settingsFileWriteOverCellsIsAllOrNone()
    {
        Site s;
        QVERIFY(s.fixture.isValid());
        QVERIFY(s.w.open({"1-Main"}));
        const QString path = fileManager::getPrjPath() + "/SysSet.xml";
        const auto bytes = [&path] { return fileBytes(path); };
        const QByteArray before = bytes();
        QVERIFY(s.inTableDialog("btnDeviceType", [&](QWidget* dialog, QTableView* view) {
            // Two neighbouring rows whose name the user may edit.
            int row = 0;
            const auto editable = [view](int r) {
                return bool(view->model()->flags(view->model()->index(r, 1)) & Qt::ItemIsEditable);
            };
            while (row + 1 < view->model()->rowCount() && !(editable(row) && editable(row + 1)))
                ++row;
            QVERIFY(editable(row) && editable(row + 1));
            const auto shown = [view, row] {
                return QStringList({view->model()->index(row, 1).data().toString(),
                                    view->model()->index(row + 1, 1).data().toString()});
            };
            const QStringList names = shown();
            // Longer than both (a name takes 15 characters): each written
            // cell makes the file grow; the limit holds one cell's growth, not two.
            const QString typed(15, QLatin1Char('N'));
            QVERIFY(names.at(0).size() < typed.size() && names.at(1).size() < typed.size());
            const int growth = typed.size() - qMin(names.at(0).size(), names.at(1).size());
            // A click, then Shift on the next row, as a user selects cells.
            const QModelIndex last = view->model()->index(row + 1, 1);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                              view->visualRect(view->model()->index(row, 1)).center());
            QTest::qWait(QApplication::doubleClickInterval() + 20);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, view->visualRect(last).center());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, view->visualRect(last).center());
            QApplication::processEvents();
            QCOMPARE(view->selectionModel()->selectedIndexes().size(), 2);
            QWidget* editor = view->indexWidget(last);
            QVERIFY(editor);
            {
                FileSizeLimit limit(before.size() + growth);
                typeAndEnter(editor, typed);
                settleEvents();
            }
            QVERIFY(ModalDriver::waitFor([&] { return !s.errorBoxes().isEmpty(); }));
            QCOMPARE(s.errorBoxes().size(), 1);
            QCOMPARE(shown(), names);
            QCOMPARE(bytes(), before);
            dialog->close();
        }));
    }

    // A write over many cells that the disk refuses part way stores none of
    // them, puts none of them in memory and says so once.
    void multiCellWriteIsAllOrNone()
    {
        Site s;
        QVERIFY(s.fixture.isValid());
        QVERIFY(s.w.open({"1-Main", "Loop", "Loop1"}));
        const int rows = s.w.model()->rowCount();
        QVERIFY(rows > 200);
        const QString sql = "select group_concat(ZoneNo) from DeviceInfo where ControllerID = 1 and LoopId = 1 "
                            "and type = 0 order by DevOneCode";
        const QString storedBefore = storedText(sql);
        QStringList shownBefore;
        for (int row = 0; row < rows; ++row)
            shownBefore << s.w.cell(row, 1);
        dragSelect(s.w.view, 0, 1, rows - 1, 1);
        QWidget* editor = doubleClickCell(s.w.view, rows - 1, 1);
        {
            // Room for a page or two of the journal, not for the whole write.
            FileSizeLimit limit(12 * 1024);
            QVERIFY(chooseEntry(editor, "000002"));
            settleEvents();
        }
        QVERIFY(ModalDriver::waitFor([&] { return !s.errorBoxes().isEmpty(); }));
        settleEvents();
        QCOMPARE(s.errorBoxes().size(), 1);
        QCOMPARE(storedText(sql), storedBefore);
        QStringList shown;
        for (int row = 0; row < rows; ++row)
            shown << s.w.cell(row, 1);
        QCOMPARE(shown, shownBefore);
        QVERIFY(!s.w.button("btnBack")->isEnabled());
    }
};

QTEST_MAIN(tst_refusedEdits)
#include "tst_refusedEdits.moc"
