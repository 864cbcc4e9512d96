#include "AnsweringPanels.h"
#include "FixtureProject.h"
#include "ModalDriver.h"
#include "TableDriver.h"
#include "TableWindow.h"
#include "mainwindow.h"

#include "COM/CGlobal.h"
#include "COM/config.h"
#include "COM/ZoneNumber.h"
#include "Comm/transfer.h"
#include "Manager/logManager.h"
#include "UI/Model/devModel.h"
#include "UI/Model/loopsModel.h"
#include "UI/Model/repeaterModel.h"
#include "UI/Model/zoneModel.h"
#include "UI/QWidgetLoopAdd.h"
#include "Comm/CfgEvent.h"
#include "Manager/devManager.h"
#include "Manager/loopsManager.h"
#include "Manager/repeaterManager.h"
#include "Manager/specManager.h"
#include "Manager/zoneManager.h"
#include "TreeItems.h"
#include "treeWidget.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QTreeWidgetItem>

#include <QApplication>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>
#include <QStatusBar>
#include <QtTest>

namespace {
// Every row of every table of the database, each value with its storage
// type: two dumps are equal when the files hold the same values.
QStringList dump(const QSqlDatabase& db)
{
    QStringList tables = db.tables();
    tables.sort();
    QStringList rows;
    for (const QString& table : tables) {
        if (table.startsWith(QLatin1String("sqlite_")))
            continue;
        QSqlQuery query(db);
        if (!query.exec(QString("select typeof(rowid), * from %1 order by rowid").arg(table))
            && !query.exec(QString("select * from %1").arg(table))) {
            rows << table + "|<unreadable>";
            continue;
        }
        while (query.next()) {
            QStringList fields{table};
            const QSqlRecord record = query.record();
            for (int i = 0; i < record.count(); ++i) {
                const QVariant v = query.value(i);
                fields << QString("%1:%2").arg(v.isNull() ? "null" : v.typeName(),
                                               v.type() == QVariant::ByteArray ? v.toByteArray().toHex()
                                                                              : v.toString());
            }
            rows << fields.join('|');
        }
    }
    return rows;
}

QStringList projectDump()
{
    return dump(TempProject::db());
}

QStringList logDump()
{
    return dump(QSqlDatabase::database(logManager::logConnection(), false));
}

QString text(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query(TempProject::db());
    query.prepare(sql);
    for (const QVariant& v : values)
        query.addBindValue(v);
    return query.exec() && query.next() ? query.value(0).toString() : QString("<none>");
}

// How many stored references name the zone number, by kind: devices and
// repeaters, keys (either field), formula items (either field), extended
// formula texts naming it in a code's zone field.
QList<int> references(const QString& zone)
{
    const int ex = TempProject::scalar("select count(*) from FormulaEx where Content like ? or Content like ? "
                                       "or Content like ?",
                                       {"%S" + zone.right(3) + "%", zone.right(3) + "%", "%+" + zone.right(3) + "%"});
    return {TempProject::scalar("select count(*) from DeviceInfo where ZoneNo = ?", {zone}),
            TempProject::scalar("select count(*) from KeyInfo where ZoneNo = ? or EndZoneNo = ?", {zone, zone}),
            TempProject::scalar("select count(*) from FormulaInItems_1 where Zone0 = ? or Zone1 = ?", {zone, zone})
                + TempProject::scalar("select count(*) from FormulaOutItems_1 where Zone0 = ? or Zone1 = ?",
                                      {zone, zone}),
            ex};
}

// What breaks the project's references, in words; empty when nothing does:
// a reference to a zone number no stored zone has, a zone number used twice,
// a row of a controller that does not exist.
QString brokenReferences()
{
    QStringList sql = {
        "select 'device zone ' || ZoneNo from DeviceInfo where ZoneNo not in ('', '000000') "
        "and ZoneNo not in (select ZoneNo from ZoneInfo)",
        "select 'key zone ' || ZoneNo from KeyInfo where ZoneNo not in ('', '000000') "
        "and ZoneNo not in (select ZoneNo from ZoneInfo)",
        "select 'key end zone ' || EndZoneNo from KeyInfo where EndZoneNo not in ('', '000000') "
        "and EndZoneNo not in (select ZoneNo from ZoneInfo)",
        "select 'zone used twice ' || ZoneNo from ZoneInfo group by ZoneNo having count(*) > 1",
    };
    for (const char* table : {"DeviceInfo", "KeyInfo", "PanelInfo", "FormulaEx"})
        sql << QString("select 'row of no controller in %1: ' || ControllerID from %1 "
                       "where ControllerID not in (select ControllerID from ControllerInfo)")
                   .arg(table);
    QStringList broken;
    for (const QString& table : TempProject::db().tables()) {
        // A table of a controller that is gone or renumbered is left behind.
        const QString suffix = table.section('_', -1);
        bool numbered = false;
        const int id = suffix.toInt(&numbered);
        if (!numbered || !table.contains('_'))
            continue;
        if (TempProject::scalar("select count(*) from ControllerInfo where ControllerID = ?", {id}) == 0) {
            broken << "table of no controller " + table;
            continue;
        }
        if (!table.startsWith("FormulaInItems_") && !table.startsWith("FormulaOutItems_"))
            continue;
        for (const char* column : {"Zone0", "Zone1"})
            sql << QString("select '%1 %2 ' || %2 from %1 where DevType < 900 and %2 not in ('', '000000') "
                           "and %2 not in (select ZoneNo from ZoneInfo)")
                       .arg(table, column);
    }
    for (const QString& statement : sql) {
        QSqlQuery query(TempProject::db());
        if (!query.exec(statement)) {
            broken << "unreadable: " + statement;
            continue;
        }
        while (query.next())
            broken << query.value(0).toString();
    }
    return broken.join(", ");
}

// The window on the fixture, with zone 000001 named everywhere a zone can
// be named, and its links made as answering panels.
struct Site
{
    FixtureProject fixture;
    ModalDriver driver;
    TableWindow w{QSize(1600, 900)};
    AnsweringPanels panels{w.window};

    Site()
    {
        CGlobal::instance()->setNetMode(false);
        panels.quickTimeOuts();
        // Besides the fixture's devices, repeater, key, formula items and
        // VelaN formula: a VelaN key, a key's end zone, an item's second
        // zone, and a device code of the Lumo8 formula (condition and effect).
        TempProject::exec("insert into KeyInfo (ControllerID, PanelNo, KeyNo, Type, KeyType, ZoneNo) "
                          "values (2, 1, 3, 2, 2, '000001')");
        TempProject::exec("update KeyInfo set EndZoneNo = '000001' where ControllerID = 1 and ZoneNo = '000001'");
        TempProject::exec("update FormulaOutItems_1 set Zone1 = '000001' where Zone0 = '000001'");
        TempProject::exec("update FormulaEx set Content = '00100103+00200103=0010020305' where ControllerId = 10");
    }

    QToolButton* back() const { return w.button("btnBack"); }

    // To Panel on a controller: what its panel was sent, without the serial
    // number that leads each frame.
    QStringList sent(const QString& controller, bool serial)
    {
        if (!w.open({controller}))
            return {"<no " + controller + ">"};
        return sendNode(serial);
    }
    // To Panel on the current node: the frames sent, each without the
    // serial number that leads it. A zone node asks first for the panel it
    // goes to (`zoneTarget`); texts the panel's character table changes are
    // sent when asked, if `changedTexts`.
    QStringList sendNode(bool serial, const QString& zoneTarget = QString(), bool changedTexts = false)
    {
        QList<int> counts;
        for (const auto& link : panels.links)
            counts << link->sentCount();
        const auto sentNow = [&]() -> QStringList {
            QStringList texts;
            for (int i = 0; i < panels.links.size(); ++i)
                texts << panels.links.at(i)->sentTexts().mid(counts.value(i));
            return texts;
        };
        if (!zoneTarget.isEmpty())
            driver.fillDialog({{"comboBox_PanelType", zoneTarget}}, "OK");
        driver.fillDialog(serial ? QVariantMap{{"comboBox", "/dev/scripted"}} : QVariantMap(), "OK");
        if (changedTexts)
            driver.answerBox(QMessageBox::Ok);
        w.window.statusBar()->clearMessage();
        QTest::mouseClick(w.button("btnDownload"), Qt::LeftButton);
        // Ends with a frame sent, or with the end line when the panel holds
        // none of the rows.
        ModalDriver::waitFor(
            [&] {
                const bool ended = w.window.statusBar()->currentMessage().startsWith("To Panel");
                return (ended || !sentNow().isEmpty()) && w.button("btnDownload")->isEnabled();
            },
            20000);
        settleEvents();
        QStringList frames;
        for (const QString& frame : sentNow())
            frames << frame.section('#', 1);
        return frames;
    }
    QList<QStringList> sentByEveryController()
    {
        return {sent("1-Main", false), sent("2-Vela", true), sent("10-Lumo8", true)};
    }

    bool typeZone(int row, const QString& number)
    {
        // Not taken as the second click of an earlier double click.
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        QWidget* editor = doubleClickCell(w.view, row, 0);
        if (!editor || !typeAndEnter(editor, number))
            return false;
        // The question runs modally inside the store: answered by now, when
        // it was asked at all.
        settleEvents();
        return true;
    }
    void pressBack()
    {
        QTest::mouseClick(back(), Qt::LeftButton);
        settleEvents();
    }
};

// The texts a table model shows, row by row, in the columns the view shows.
QStringList tableTexts(const QTableView* view, const QAbstractItemModel* model)
{
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column) {
            if (!view->isColumnHidden(column))
                cells << model->data(model->index(row, column)).toString();
        }
        rows << cells.join(" | ");
    }
    return rows;
}

// The shown table of the current node against the same kind of model over
// the node's rows read afresh from the database: every row, every shown
// column. Empty when they agree or the node shows no table of that kind.
QString shownAgainstStored(TableWindow& w)
{
    TreeNode* node = w.window.getCurNode();
    const QAbstractItemModel* shown = w.view->model();
    if (!node || !node->pManager || !shown || w.view->isHidden())
        return QString();
    QScopedPointer<dbManager> fresh;
    QScopedPointer<baseModel> model;
    switch (node->type) {
    case bran_loop: {
        auto* devices = new devManager;
        devices->setPanelType(node->nPanelType);
        devices->initData(node->nPanelId, node->id);
        fresh.reset(devices);
        model.reset(new devModel);
        break;
    }
    case bran_zone:
        fresh.reset(new zoneManager);
        fresh->initData(0, 0);
        model.reset(new zoneModel);
        break;
    case bran_repeater:
        fresh.reset(new repeaterManager);
        fresh->initData(node->nPanelId, 0);
        model.reset(new repeaterModel);
        break;
    case bran_loops:
        fresh.reset(new loopsManager);
        fresh->initData(node->nPanelId, 0);
        fresh->setPanelType(node->nPanelType);
        model.reset(new loopsModel);
        break;
    default:
        return QString();
    }
    if (shown->metaObject() != model->metaObject())
        return QString();
    model->setManager(fresh.data());
    const QStringList now = tableTexts(w.view, shown);
    const QStringList stored = tableTexts(w.view, model.data());
    for (int row = 0; row < qMax(now.size(), stored.size()); ++row) {
        if (now.value(row) != stored.value(row))
            return QString("shown row %1 of controller %2 node %3: \"%4\", stored \"%5\"")
                .arg(row)
                .arg(node->nPanelId)
                .arg(node->type)
                .arg(now.value(row, "<none>"), stored.value(row, "<none>"));
    }
    return QString();
}

// The fields of the frames To Panel of a loop or the zones should send,
// from the stored rows (a selection sends only its rows). The three
// properties packed from the device's settings are left out: they are not
// references.
QStringList storedFrames(const TreeNode& node, const QList<int>& selectedRows, int zoneFamily = 0)
{
    QStringList frames;
    QSqlQuery query(TempProject::db());
    if (node.type == bran_loop) {
        query.prepare("select LoopId, DevOneCode, ZoneNo, ZoneLocalNo, DeviceType, Description, PanelNo, IsOnline, "
                      "Spec from DeviceInfo "
                      "where ControllerID = ? and LoopId = ? and type = 0 order by DevOneCode");
        query.addBindValue(node.nPanelId);
        query.addBindValue(node.id);
    } else {
        query.prepare("select id, ZoneNo, ?, Description, PAS, SounderMode, ResounderMode, DelayMode, WalkTest, 0 "
                      "from ZoneInfo order by id limit ?");
        const int qty = config::instance()->getSysSetXmlInfo().nMaxZone;
        query.addBindValue(qty);
        query.addBindValue(qty);
    }
    if (!query.exec())
        return {"<unreadable: " + query.lastError().text() + ">"};
    specManager models;
    models.initData(0, 0);
    for (int row = 0; query.next(); ++row) {
        if (!selectedRows.isEmpty() && !selectedRows.contains(row))
            continue;
        QStringList fields;
        if (node.type == bran_loop) {
            fields << query.value(0).toString() << query.value(1).toString()
                   << query.value(2).toString().rightJustified(6, '0')
                          + query.value(3).toString().rightJustified(3, '0')
                   << query.value(4).toString() << query.value(5).toString() << query.value(6).toString()
                   << query.value(7).toString();
            const SpecPtr model = models.m_mapData.value(query.value(8).toString()).value<SpecPtr>();
            fields << (model ? model->name : QString());
            frames << QString("%1#").arg(int(CfgEvent::LoopInfoDefine)) + fields.join('$');
        } else {
            for (int i = 0; i < 10; ++i)
                fields << query.value(i).toString();
            // A serial panel files a zone under its number and holds only
            // its family's zones.
            if (zoneFamily == CONTROLLER_VelaN || zoneFamily == CONTROLLER_Lumo8) {
                if (!ZoneNumber::heldBy(zoneFamily, fields.at(1)))
                    continue;
                fields[0] = QString::number(fields.at(1).toInt());
            }
            frames << QString("%1#").arg(int(CfgEvent::ZoneInfoDefine)) + fields.join('$');
        }
    }
    return frames;
}

// The same fields of the frames that were sent.
QStringList sentFrames(const QStringList& frames, int type)
{
    QStringList fields;
    for (const QString& frame : frames) {
        if (frame.section('#', 1, 1).toInt() != type)
            continue;
        QStringList values = frame.section('#', 2).split('$');
        if (type == CfgEvent::LoopInfoDefine) {
            // Loop, address, code, type, note, day/night, online, model.
            values = QStringList{values.value(0), values.value(1), values.value(2), values.value(3),
                                 values.value(4), values.value(6), values.value(10), values.value(11)};
        }
        fields << QString("%1#").arg(type) + values.join('$');
    }
    return fields;
}

// The first row of two dumps that differs, in words; empty when none.
QString firstDifference(const QStringList& now, const QStringList& was)
{
    for (int i = 0; i < qMax(now.size(), was.size()); ++i) {
        if (now.value(i) != was.value(i))
            return now.value(i, "<none>") + " was " + was.value(i, "<none>");
    }
    return QString();
}

// One seeded sequence of the user's actions over the window of a site, and
// the checks after each of them.
struct Walk
{
    Site& s;
    QRandomGenerator random;
    QStringList steps;
    // What the database held right before the last action, the node it
    // acted on and how many entries Back had there; the action was a table
    // edit (one entry for Back when it changed anything).
    QStringList before;
    QPointer<dbManager> actedOn;
    int entriesBefore = 0;
    bool tableEdit = false;
    QString fault;

    // The waits that keep two clicks from pairing into a double click
    // follow the interval: a short one keeps the sequences quick.
    const int doubleClickInterval = QApplication::doubleClickInterval();

    Walk(Site& site, uint seed) : s(site), random(seed) { QApplication::setDoubleClickInterval(120); }
    ~Walk()
    {
        QApplication::setDoubleClickInterval(doubleClickInterval);
        SysSetXmlInfo info = config::instance()->getSysSetXmlInfo();
        info.nMaxZone = 100;
        config::instance()->setSysSetXmlInfo(info);
    }

    QString pick(const QStringList& list) { return list.at(random.bounded(list.size())); }
    bool coin() { return random.bounded(2) == 0; }
    static QString controllerItem(const QString& name)
    {
        const int id = TempProject::scalar("select ControllerID from ControllerInfo where ControllerName = ?", {name});
        return QString("%1-%2").arg(id).arg(name);
    }
    QStringList loopsOf(const QString& controller)
    {
        QStringList loops;
        if (QTreeWidgetItem* item = itemAt(s.w.tree, {controller, "Loop"}))
            loops = childCaptions(item);
        return loops;
    }
    bool open(const QStringList& path)
    {
        if (s.w.open(path))
            return true;
        fault = "no tree item " + path.join(" > ");
        return false;
    }
    // Right before the action, once its node is shown.
    void mark(bool edit)
    {
        before = projectDump();
        TreeNode* node = s.w.window.getCurNode();
        actedOn = node ? node->pManager.data() : nullptr;
        entriesBefore = actedOn ? actedOn->undoCount() : 0;
        tableEdit = edit;
    }

    // The answer to a renumber's question, Yes or Cancel; a renumber
    // refused (a box with Ok alone) is taken note of with Ok.
    void answerRenumber(bool yes)
    {
        s.driver.handleModal([yes](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            QAbstractButton* button = box ? box->button(yes ? QMessageBox::Yes : QMessageBox::Cancel) : nullptr;
            if (box && !button)
                button = box->button(QMessageBox::Ok);
            if (button)
                button->click();
            else
                widget->close();
        });
    }

    void takeStep()
    {
        mark(false);
        switch (random.bounded(14)) {
        case 0: zoneRenumber(); break;
        case 1: deviceEdit(); break;
        case 2: deviceEdit(); break;
        case 3: editPanel(); break;
        case 4: copyPaste(); break;
        case 5: zoneQty(); break;
        case 6: cardChange(); break;
        case 7: loopWidget(); break;
        case 8: toPanel(); break;
        case 9: nodeChange(); break;
        case 10: closeOpen(); break;
        case 11: zoneEdit(); break;
        case 12: menuEdit(); break;
        default: back(); break;
        }
        s.driver.clear();
    }

    void zoneRenumber()
    {
        if (!open({"Zone"}))
            return;
        const int row = random.bounded(qMin(5, s.w.model()->rowCount()));
        const QString number = pick({"700", "2", "50", "800", "3", "1000", "101"});
        const bool yes = coin();
        steps << QString("zone row %1 to %2, %3").arg(row).arg(number, yes ? "Yes" : "Cancel");
        mark(true);
        answerRenumber(yes);
        if (!s.typeZone(row, number))
            fault = "the zone number cell took no text";
    }
    // Another column of the zones: a name typed, a mode chosen, over one
    // row or several.
    void zoneEdit()
    {
        if (!open({"Zone"}))
            return;
        const int row = random.bounded(qMin(5, s.w.model()->rowCount()));
        const int last = row + random.bounded(3);
        const bool name = coin();
        const int column = name ? int(zoneModel::ColName) : int(zoneModel::ColSounderMode);
        steps << QString("zones %1-%2 %3").arg(row).arg(last).arg(name ? "name" : "sounder mode");
        mark(true);
        dragSelect(s.w.view, row, column, last, column);
        QWidget* editor = doubleClickCell(s.w.view, row, column);
        auto* box = qobject_cast<QComboBox*>(editor);
        if (name) {
            typeAndEnter(editor, pick({"Hall", "Plant Room", "Stair B"}));
        } else if (box && box->count() > 0) {
            chooseEntry(box, box->itemText(random.bounded(box->count())));
        }
        settleEvents();
    }
    // Several rows of a loop, one of several columns.
    void deviceEdit()
    {
        const QStringList controllers = {controllerItem("Main"), controllerItem("Vela"), controllerItem("Lumo8")};
        const QString controller = pick(controllers);
        const QStringList loops = loopsOf(controller);
        if (loops.isEmpty()) {
            steps << controller + " has no loop";
            return;
        }
        const QString loop = pick(loops);
        if (!open({controller, "Loop", loop}))
            return;
        const QList<int> columns = {devModel::ColZoneNo, devModel::ColZoneNo, devModel::ColDevType,
                                    devModel::ColModel, devModel::ColSensitivity, devModel::ColOnline,
                                    devModel::ColDescription, devModel::ColDevId};
        const int column = columns.at(random.bounded(columns.size()));
        if (s.w.view->isColumnHidden(column)) {
            steps << QString("%1 %2 column %3 hidden").arg(controller, loop).arg(column);
            return;
        }
        const int row = random.bounded(6);
        const int last = row + random.bounded(3);
        mark(true);
        dragSelect(s.w.view, row, column, last, column);
        QWidget* editor = doubleClickCell(s.w.view, row, column);
        QString entry;
        if (column == devModel::ColDescription) {
            entry = pick({"Lobby", "Kitchen", "Store 2"});
            if (editor)
                typeAndEnter(editor, entry);
        } else if (auto* box = qobject_cast<QComboBox*>(editor)) {
            QStringList offered;
            for (int i = 0; i < box->count(); ++i)
                offered << box->itemText(i);
            const QStringList preferred = offered.filter(QRegularExpression("^(00000[1-3]|000700|Undefined)$"));
            entry = column == devModel::ColZoneNo && !preferred.isEmpty() ? pick(preferred) : pick(offered);
            chooseEntry(box, entry);
        } else {
            entry = "<no editor>";
        }
        steps << QString("%1 %2 rows %3-%4 column %5 to %6").arg(controller, loop).arg(row).arg(last).arg(column)
                     .arg(entry);
        settleEvents();
    }
    // A run over several rows from the table's context menu: zone numbers
    // of the zones (each renumber asked, answered either way), zone numbers
    // or device ids of a loop.
    void menuEdit()
    {
        const bool zones = coin();
        QStringList path = {"Zone"};
        int column = zoneModel::ColZoneNo;
        if (!zones) {
            const QString controller = pick({controllerItem("Main"), controllerItem("Vela"), controllerItem("Lumo8")});
            const QStringList loops = loopsOf(controller);
            if (loops.isEmpty()) {
                steps << controller + " has no loop";
                return;
            }
            path = QStringList{controller, "Loop", pick(loops)};
            column = coin() ? int(devModel::ColZoneNo) : int(devModel::ColDevId);
        }
        if (!open(path))
            return;
        const int row = random.bounded(qMin(5, s.w.model()->rowCount()));
        const int last = row + 1 + random.bounded(3);
        const QString entry = pick(zones ? QStringList{"Increase", "Decrease"}
                                         : QStringList{"Increase", "Decrease", "Clear"});
        QStringList answers;
        for (int i = row; i <= last; ++i) {
            const bool yes = random.bounded(3) != 0;
            answers << (yes ? "Yes" : "Cancel");
            answerRenumber(yes);
        }
        steps << QString("%1 rows %2-%3 column %4: %5 (%6)")
                     .arg(path.join(" > "))
                     .arg(row)
                     .arg(last)
                     .arg(column)
                     .arg(entry, answers.join(' '));
        mark(true);
        dragSelect(s.w.view, row, column, last, column);
        s.driver.chooseMenu(entry);
        rightClickCell(s.w.view, row, column);
        ModalDriver::waitFor([&] { return s.driver.menus().size() > 0; }, 300);
        settleEvents();
    }
    void editPanel()
    {
        const QString item = controllerItem(pick({"Main", "Main", "Vela", "Lumo8"}));
        // The dialog offers the ids no other controller has.
        QStringList ids;
        for (const char* id : {"7", "8", "1", "9", "2", "10"}) {
            if (TempProject::scalar("select count(*) from ControllerInfo where ControllerID = ?", {id}) == 0)
                ids << id;
        }
        const QString id = ids.isEmpty() || random.bounded(6) == 0 ? item.section('-', 0, 0) : pick(ids);
        const bool ok = random.bounded(4) != 0;
        steps << QString("Edit Panel %1 to id %2, %3").arg(item, id, ok ? "Ok" : "Cancel");
        s.driver.fillDialog({{"cmbPanelId", id}}, ok ? "btnOk" : "btnCancel");
        if (!s.w.menu(s.driver, {item}, "Edit Panel"))
            fault = "no Edit Panel on " + item;
    }
    void copyPaste()
    {
        const QString from = pick({controllerItem("Main"), controllerItem("Lumo8")});
        const QString to = pick({controllerItem("Main"), controllerItem("Lumo8"), controllerItem("Vela")});
        const QStringList fromLoops = loopsOf(from), toLoops = loopsOf(to);
        if (fromLoops.isEmpty() || toLoops.isEmpty()) {
            steps << "no loop to copy or paste";
            return;
        }
        const QString source = pick(fromLoops), target = pick(toLoops);
        steps << QString("copy %1 %2, paste into %3 %4").arg(from, source, to, target);
        if (!s.w.menu(s.driver, {from, "Loop", source}, "Loop copy")
            || !s.w.menu(s.driver, {to, "Loop", target}, "Loop paste"))
            fault = "no loop copy or paste";
    }
    void zoneQty()
    {
        const QString qty = pick({"3", "60", "100"});
        steps << "Zone Qty " + qty;
        s.driver.fillDialog({{"lineEditQty", qty}}, "btnOk");
        if (!s.w.menu(s.driver, {"Zone"}, "Set Zone Qty"))
            fault = "no Set Zone Qty";
    }
    // The board of a card slot of the network panel; a lost loop is asked
    // about first, answered either way.
    void cardChange()
    {
        const QString item = controllerItem("Main");
        if (!open({item, "Loop"}))
            return;
        const int slot = pick({"0", "2"}).toInt();
        const QString board = pick(slot == 0 ? QStringList{"Single Loop", "Double Loop", "NONE"}
                                             : QStringList{"Single Loop", "Network Card", "NONE"});
        const bool yes = coin();
        steps << QString("%1 slot %2 to %3, %4").arg(item).arg(slot).arg(board, yes ? "Yes" : "No");
        s.driver.answerBox(yes ? QMessageBox::Yes : QMessageBox::No);
        if (!chooseEntry(doubleClickCell(s.w.view, slot, 1), board))
            steps.last() += " (not offered)";
        settleEvents();
    }
    // The loops of the Lumo8 panel: one added or removed through its page.
    void loopWidget()
    {
        if (!open({controllerItem("Lumo8"), "Loop"}))
            return;
        auto* page = s.w.area->findChild<QWidgetLoopAdd*>();
        if (!page) {
            fault = "no loop page on the Lumo8 panel";
            return;
        }
        const bool add = coin();
        auto* list = page->findChild<QComboBox*>(add ? "comboBox_loopAdd" : "comboBox_loopDel");
        auto* button = page->findChild<QPushButton*>(add ? "pushButton_add" : "pushButton_del");
        if (!list || !button || list->count() == 0 || !button->isEnabled()) {
            steps << "Lumo8 loop page has nothing to " + QString(add ? "add" : "remove");
            return;
        }
        list->setCurrentIndex(random.bounded(list->count()));
        const bool yes = coin();
        steps << QString("Lumo8 %1 loop %2, %3").arg(add ? "add" : "remove", list->currentText(), yes ? "Yes" : "No");
        s.driver.answerBox(yes ? QMessageBox::Yes : QMessageBox::No);
        QTest::mouseClick(button, Qt::LeftButton);
        settleEvents();
    }
    // To Panel of a loop or of the zones: the frames sent carry the stored
    // rows.
    void toPanel()
    {
        QStringList path = {"Zone"};
        if (coin()) {
            const QString controller = pick({controllerItem("Main"), controllerItem("Vela"), controllerItem("Lumo8")});
            const QStringList loops = loopsOf(controller);
            if (!loops.isEmpty())
                path = QStringList{controller, "Loop", pick(loops)};
        }
        if (!open(path))
            return;
        steps << "To Panel " + path.join(" > ");
        TreeNode* node = s.w.window.getCurNode();
        if (!node || !s.w.button("btnDownload")->isEnabled()) {
            steps.last() += " (not offered)";
            return;
        }
        const TreeNode place = *node;
        QList<int> selected;
        if (s.w.view->selectionModel()) {
            for (const QModelIndex& index : s.w.view->selectionModel()->selectedIndexes())
                if (!selected.contains(index.row()))
                    selected << index.row();
        }
        QString zoneTarget;
        bool serial = place.nPanelType == CONTROLLER_VelaN || place.nPanelType == CONTROLLER_Lumo8;
        if (place.type == bran_zone) {
            zoneTarget = pick({controllerItem("Main"), controllerItem("Vela")});
            serial = zoneTarget == controllerItem("Vela");
            steps.last() += " for " + zoneTarget;
        }
        const QStringList frames = s.sendNode(serial, zoneTarget, true);
        const int type = place.type == bran_loop ? CfgEvent::LoopInfoDefine : CfgEvent::ZoneInfoDefine;
        QStringList sent = sentFrames(frames, type);
        QStringList stored = storedFrames(place, selected, serial && place.type == bran_zone ? CONTROLLER_VelaN : 0);
        // The user was told the texts go out changed: the other fields
        // still carry the stored rows.
        bool textsAsked = false;
        for (const ModalDriver::Box& box : s.driver.boxes())
            textsAsked = textsAsked || box.title == "To Panel";
        if (textsAsked) {
            const int note = place.type == bran_loop ? 4 : 3;
            for (QStringList* frames : {&sent, &stored}) {
                for (QString& frame : *frames) {
                    QStringList fields = frame.split('$');
                    fields[note] = "<text>";
                    frame = fields.join('$');
                }
            }
        }
        for (int i = 0; i < qMax(sent.size(), stored.size()) && fault.isEmpty(); ++i) {
            if (sent.value(i) != stored.value(i))
                fault = QString("frame %1 sent \"%2\", stored rows give \"%3\"")
                            .arg(i)
                            .arg(sent.value(i, "<none>"), stored.value(i, "<none>"));
        }
    }
    void nodeChange()
    {
        const QString main = controllerItem("Main");
        QList<QStringList> paths = {{"Zone"}, {main}, {main, "Loop"}, {main, "Repeater"}, {controllerItem("Vela")},
                                    {controllerItem("Lumo8"), "Loop"}, {controllerItem("Remote")}};
        for (const QString& controller : {main, controllerItem("Vela"), controllerItem("Lumo8")}) {
            for (const QString& loop : loopsOf(controller))
                paths << QStringList{controller, "Loop", loop};
        }
        const QStringList path = paths.at(random.bounded(paths.size()));
        steps << "click " + path.join(" > ");
        open(path);
    }
    void closeOpen()
    {
        steps << "Close, Open";
        s.driver.chooseMenu("\tClose project");
        QTest::mouseClick(s.w.button("btnPrj"), Qt::LeftButton);
        settleEvents();
        s.driver.answerFile(s.fixture.folder() + "/" + s.fixture.name() + ".prj");
        s.driver.chooseMenu("\tOpen project");
        QTest::mouseClick(s.w.button("btnPrj"), Qt::LeftButton);
        settleEvents();
        if (!itemAt(s.w.tree, {"Zone"}))
            fault = "the project did not open again";
    }
    void back()
    {
        steps << "Back";
        if (s.back()->isEnabled())
            s.pressBack();
        else
            steps.last() += " (greyed)";
    }

    QString checkAfterStep()
    {
        if (!fault.isEmpty())
            return fault;
        QString broken = brokenReferences();
        if (!broken.isEmpty())
            return broken;
        TreeNode* node = s.w.window.getCurNode();
        dbManager* manager = node ? node->pManager.data() : nullptr;
        const bool canUndo = manager && manager->canUndo();
        if (s.back()->isEnabled() != canUndo)
            return QString("Back is %1 while the node %2").arg(s.back()->isEnabled() ? "enabled" : "greyed",
                                                              canUndo ? "can undo" : "cannot undo");
        const QString shown = shownAgainstStored(s.w);
        if (!shown.isEmpty())
            return shown;
        if (projectDump() == before)
            return QString();
        // A stored table edit is one entry for Back, on the node it acted
        // on; any other action that left an entry left one, for itself.
        const int entries = manager ? manager->undoCount() : 0;
        const bool oneEntry = manager == actedOn ? entries == entriesBefore + 1 : entries == 1;
        if (tableEdit && (manager != actedOn || !oneEntry))
            return QString("the edit left %1 entries for Back, had %2; it changed %3")
                .arg(manager == actedOn && manager ? manager->undoCount() : -1)
                .arg(entriesBefore)
                .arg(firstDifference(projectDump(), before));
        if (!oneEntry || !coin())
            return QString();
        steps << "Back";
        s.pressBack();
        s.driver.clear();
        const QString differs = firstDifference(projectDump(), before);
        if (!differs.isEmpty())
            return "Back did not give the database back: " + differs;
        return checkShownAfterBack();
    }
    QString checkShownAfterBack()
    {
        const QString broken = brokenReferences();
        return broken.isEmpty() ? shownAgainstStored(s.w) : broken;
    }
};
} // namespace

class tst_referencesKept : public QObject
{
    Q_OBJECT
private slots:
    // Renumber with Yes moves every reference in the one store; one Back
    // gives back the database as it was and what the panels receive.
    void zoneRenumberAndBack()
    {
        Site s;
        QVERIFY(s.fixture.isValid());
        // A number every family holds, freed: the VelaN panel's rows name the zone.
        QVERIFY(TempProject::exec("update ZoneInfo set ZoneNo = '000950' where id = 60"));
        const QList<QStringList> framesBefore = s.sentByEveryController();
        QVERIFY(!framesBefore.at(0).isEmpty() && !framesBefore.at(1).isEmpty() && !framesBefore.at(2).isEmpty());
        const QStringList before = projectDump();
        QCOMPARE(references("000001"), QList<int>({3, 2, 2, 2}));

        QVERIFY(s.w.open({"Zone"}));
        s.driver.answerBox(QMessageBox::Yes);
        QVERIFY(s.typeZone(0, "60"));
        QCOMPARE(s.driver.boxTexts(),
                 QStringList({"Renumber Zone: Zone 000001 is named by 2 device(s), 1 repeater(s), 2 key(s), 2 formula "
                              "item(s), 2 extended formula(s).\nMove them to zone 000060?"}));
        QCOMPARE(text("select ZoneNo from ZoneInfo where id = 1"), QString("000060"));
        QCOMPARE(references("000001"), QList<int>({0, 0, 0, 0}));
        QCOMPARE(references("000060"), QList<int>({3, 2, 2, 2}));
        QCOMPARE(text("select Content from FormulaEx where ControllerId = 2"), QString("S06000103=S0020010100"));
        QCOMPARE(text("select Content from FormulaEx where ControllerId = 10"),
                 QString("06000103+00200103=0600020305"));

        QVERIFY(s.back()->isEnabled());
        s.pressBack();
        QCOMPARE(s.w.cell(0, 0), QString("000001"));
        QVERIFY(!s.back()->isEnabled());
        QCOMPARE(projectDump(), before);
        const QList<QStringList> framesAfter = s.sentByEveryController();
        for (int i = 0; i < framesBefore.size(); ++i)
            QCOMPARE(framesAfter.value(i), framesBefore.at(i));
        QCOMPARE(s.driver.boxTexts().size(), 1);
    }

    // A number another zone has, shown or hidden, or one the family of a
    // controller whose rows name the zone does not hold, is refused with a
    // message and changes nothing.
    void zoneRenumberRefused_data()
    {
        QTest::addColumn<int>("zoneQty");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("message");
        QTest::newRow("hidden zone") << 1 << "2"
                                     << "Renumber Zone: Zone number 000002 is in use by another zone, shown or hidden: "
                                        "zone 000001 keeps its number.";
        QTest::newRow("shown zone") << 100 << "000050"
                                    << "Renumber Zone: Zone number 000050 is in use by another zone, shown or "
                                       "hidden: zone 000001 keeps its number.";
        QTest::newRow("family's zones") << 100 << "1000"
                                        << "Renumber Zone: Zone 000001 cannot become zone 001000:\nController 2 holds "
                                           "zones 000001 to 000060, and 2 of its rows name zone 000001.\nController 10 "
                                           "holds zones 000001 to 000999, and 1 of its rows name zone 000001.\nZone "
                                           "000001 keeps its number.";
    }
    void zoneRenumberRefused()
    {
        QFETCH(int, zoneQty);
        QFETCH(QString, number);
        QFETCH(QString, message);
        Site s;
        QVERIFY(s.fixture.isValid());
        SysSetXmlInfo info = config::instance()->getSysSetXmlInfo();
        const int qtyBefore = info.nMaxZone;
        info.nMaxZone = zoneQty;
        config::instance()->setSysSetXmlInfo(info);
        const QStringList before = projectDump();
        QVERIFY(s.w.open({"Zone"}));
        QCOMPARE(s.w.model()->rowCount(), zoneQty);
        s.driver.answerBox(QMessageBox::Yes);
        QVERIFY(s.typeZone(0, number));
        QCOMPARE(s.driver.boxTexts().last(), message);
        QCOMPARE(s.w.cell(0, 0), QString("000001"));
        QVERIFY(!s.back()->isEnabled());
        QCOMPARE(projectDump(), before);
        info.nMaxZone = qtyBefore;
        config::instance()->setSysSetXmlInfo(info);
    }

    // Edit Panel with only a new id: everything keyed by the id moves, the
    // name and description stay; a controller added later with the old id
    // starts empty.
    void controllerRenumber()
    {
        Site s;
        QVERIFY(s.fixture.isValid());
        const auto keyedRows = [](int id) {
            int rows = 0;
            for (const char* table : {"ControllerInfo", "DeviceInfo", "PanelInfo", "KeyInfo"})
                rows += TempProject::scalar(QString("select count(*) from %1 where ControllerID = ?").arg(table), {id});
            return rows + TempProject::scalar("select count(*) from FormulaEx where ControllerId = ?", {id});
        };
        const QString nameBefore =
            text("select ControllerName || '/' || ifnull(Description, '') from ControllerInfo where ControllerID = 1");
        QVERIFY(nameBefore.startsWith("Main/"));
        const int rowsBefore = keyedRows(1);
        const QString masks = dump(TempProject::db()).filter(QRegularExpression("^GroupInfo_1\\|")).join('\n');
        const QStringList logRows = logDump().filter(QRegularExpression("^LogInfo_1\\|"));
        QCOMPARE(logRows.size(), 3);
        QVERIFY(!masks.isEmpty());

        s.driver.fillDialog({{"cmbPanelId", "7"}}, "btnOk");
        QVERIFY(s.w.menu(s.driver, {"1-Main"}, "Edit Panel"));
        QCOMPARE(text("select ControllerName || '/' || ifnull(Description, '') from ControllerInfo where ControllerID = 7"),
                 nameBefore);
        QCOMPARE(keyedRows(1), 0);
        QCOMPARE(keyedRows(7), rowsBefore);
        QCOMPARE(TempProject::scalar("select count(*) from sqlite_master where type = 'table' and name like '%\\_1' "
                                     "escape '\\'"),
                 0);
        QCOMPARE(dump(TempProject::db()).filter(QRegularExpression("^GroupInfo_7\\|")).join('\n'),
                 QString(masks).replace("GroupInfo_1|", "GroupInfo_7|"));
        QCOMPARE(logDump().filter(QRegularExpression("^LogInfo_7\\|")),
                 QStringList(logRows).replaceInStrings("LogInfo_1|", "LogInfo_7|"));
        QVERIFY(logDump().filter(QRegularExpression("^LogInfo_1\\|")).isEmpty());
    }

    // A paste writes the rows as they were copied, wherever the source went
    // since; another panel family is refused and changes nothing.
    void loopCopyPaste()
    {
        Site s;
        QVERIFY(s.fixture.isValid());
        const auto loopRows = [](int panel, int loop) {
            return dump(TempProject::db())
                .filter(QRegularExpression(QString("^DeviceInfo\\|[^|]*\\|[^|]*\\|qlonglong:%1\\|qlonglong:%2\\|")
                                               .arg(panel)
                                               .arg(loop)))
                .replaceInStrings(QRegularExpression("^DeviceInfo\\|[^|]*\\|[^|]*\\|[^|]*\\|[^|]*\\|"), "");
        };
        const QStringList copied = loopRows(1, 1);
        QVERIFY(copied.size() > 100);
        QVERIFY(s.w.menu(s.driver, {"1-Main", "Loop", "Loop1"}, "Loop copy"));
        // The source changes and moves before the paste.
        TempProject::exec("update DeviceInfo set Description = 'Changed' where ControllerID = 1 and LoopId = 1");
        s.driver.fillDialog({{"cmbPanelId", "7"}}, "btnOk");
        QVERIFY(s.w.menu(s.driver, {"1-Main"}, "Edit Panel"));
        s.driver.clear();
        QVERIFY(s.w.menu(s.driver, {"7-Main", "Loop", "Loop2"}, "Loop paste"));
        QCOMPARE(loopRows(7, 2), copied);
        QCOMPARE(s.driver.boxTexts(), QStringList({QString("Loop paste: Pasted loop 1 of controller 1 as it was copied: "
                                                     "%1 device(s).")
                                                .arg(copied.size())}));

        const QStringList before = projectDump();
        s.driver.clear();
        QVERIFY(s.w.menu(s.driver, {"2-Vela", "Loop", "Loop1"}, "Loop paste"));
        QCOMPARE(s.driver.boxTexts(),
                 QStringList({"Loop paste: The copied loop 1 of controller 1 belongs to another panel family: its "
                              "device models and types cannot go into this loop.\nNothing was pasted."}));
        QCOMPARE(projectDump(), before);
    }

    // One user action is one entry for Back, whatever it changed; Back of it
    // gives back the database as it was, hidden columns included.
    void oneActionOneBack_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<int>("lastRow");
        QTest::addColumn<QString>("entry");
        QTest::newRow("types of three rows") << int(devModel::ColDevType) << 4 << 6 << "02-Heat Detector";
        QTest::newRow("zones of three rows") << int(devModel::ColZoneNo) << 0 << 2 << "000002";
        QTest::newRow("zone of a multisensor") << int(devModel::ColZoneNo) << 0 << 0 << "000002";
        QTest::newRow("model with its type") << int(devModel::ColModel) << 0 << 0 << "QS-O100 Optical Detector";
    }
    void oneActionOneBack()
    {
        QFETCH(int, column);
        QFETCH(int, firstRow);
        QFETCH(int, lastRow);
        QFETCH(QString, entry);
        Site s;
        QVERIFY(s.fixture.isValid());
        QVERIFY(s.w.open({"1-Main", "Loop", "Loop1"}));
        const QStringList before = projectDump();
        dragSelect(s.w.view, firstRow, column, lastRow, column);
        QVERIFY(chooseEntry(doubleClickCell(s.w.view, firstRow, column), entry));
        settleEvents();
        for (int row = firstRow; row <= lastRow; ++row)
            QCOMPARE(s.w.cell(row, column), entry);
        QVERIFY(projectDump() != before);
        // Only what was chosen changed: the packed properties of a device
        // whose type stays are kept as stored.
        if (column == devModel::ColZoneNo)
            QCOMPARE(text("select config3 from DeviceInfo where ControllerID = 1 and LoopId = 1 and DevOneCode = 1 "
                          "and type = 0"),
                     QString("0"));
        QVERIFY(s.back()->isEnabled());
        s.pressBack();
        QCOMPARE(projectDump(), before);
        QVERIFY(!s.back()->isEnabled());
        QVERIFY(s.driver.boxes().isEmpty());
        const QStringList shown = {s.w.cell(firstRow, devModel::ColZoneNo), s.w.cell(firstRow, devModel::ColModel),
                                   s.w.cell(firstRow, devModel::ColDevType)};
        QVERIFY(!shown.contains(entry));
    }

    // Clear on zone numbers: the rows show what was stored (000000), not
    // an empty text the store never holds; one Back gives them back where
    // the table keeps entries for Back (the repeaters' keeps none).
    void clearedZoneShownAsStored_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("back");
        QTest::newRow("loop devices") << QStringList{"1-Main", "Loop", "Loop1"} << int(devModel::ColZoneNo) << true;
        QTest::newRow("repeaters") << QStringList{"1-Main", "Repeater"} << int(repeaterModel::ColZoneNo) << false;
    }
    void clearedZoneShownAsStored()
    {
        QFETCH(QStringList, path);
        QFETCH(int, column);
        QFETCH(bool, back);
        Site s;
        QVERIFY(s.fixture.isValid());
        QVERIFY(s.w.open(path));
        QCOMPARE(s.w.cell(0, column), QString("000001"));
        const QStringList before = projectDump();
        dragSelect(s.w.view, 0, column, 1, column);
        s.driver.chooseMenu("Clear");
        rightClickCell(s.w.view, 0, column);
        QVERIFY(ModalDriver::waitFor([&] { return s.driver.pending() == 0; }));
        settleEvents();
        QCOMPARE(s.w.cell(0, column), QString("000000"));
        QCOMPARE(s.w.cell(1, column), QString("000000"));
        QCOMPARE(shownAgainstStored(s.w), QString());
        QVERIFY(projectDump() != before);
        QCOMPARE(s.back()->isEnabled(), back);
        if (back) {
            s.pressBack();
            QCOMPARE(projectDump(), before);
            QCOMPARE(s.w.cell(0, column), QString("000001"));
        }
        QVERIFY(s.driver.errors().isEmpty());
    }

    // Random sequences of the user's actions over the real window, from a
    // fixed list of seeds: after every step the references are whole, the
    // shown table is the stored one, Back is offered exactly when the node
    // can undo, and Back right after an action gives the database back. A
    // failing seed prints its steps.
    void randomSequences_data()
    {
        QTest::addColumn<uint>("seed");
        for (uint seed : {11u, 23u, 37u, 41u, 53u, 67u})
            QTest::newRow(qPrintable(QString("seed %1").arg(seed))) << seed;
    }
    void randomSequences()
    {
        QFETCH(uint, seed);
        Site s;
        QVERIFY(s.fixture.isValid());
        Walk walk(s, seed);
        QVERIFY2(brokenReferences().isEmpty(), qPrintable(brokenReferences()));
        for (int step = 0; step < 20; ++step) {
            walk.takeStep();
            const QString fault = walk.checkAfterStep();
            QVERIFY2(fault.isEmpty(), qPrintable(walk.steps.join(" / ") + ":\n" + fault));
        }
        QVERIFY2(s.driver.errors().isEmpty(), qPrintable(walk.steps.join(" / ") + ":\n"
                                                           + s.driver.errors().join('\n')));
    }
};

QTEST_MAIN(tst_referencesKept)
#include "tst_referencesKept.moc"
