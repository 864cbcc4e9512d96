#include "AnsweringLink.h"
#include "FileSizeLimit.h"
#include "FixtureProject.h"
#include "LockHolder.h"
#include "ModalDriver.h"
#include "TableDriver.h"
#include "TableWindow.h"
#include "TreeItems.h"
#include "treeWidget.h"

#include "COM/CGlobal.h"
#include "Comm/IOFactory.h"
#include "Manager/dbManager.h"
#include "Manager/fileManager.h"
#include "UI/zcb/QWidgetHandKeyDefineLumox.h"
#include "UI/zcb_VelaN/QWidgetHandKeyDefine_VelaN.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// The first column of the first row as text; "<none>" without a row.
QString storedText(const QString& sql)
{
    QSqlQuery query(TempProject::db());
    if (!query.exec(sql) || !query.next())
        return QStringLiteral("<none>");
    return query.value(0).toString();
}

// The main window on the fixture with a modal driver and scripted links.
struct Site
{
    FixtureProject fixture;
    ModalDriver driver;
    TableWindow w{QSize(1400, 900)};
    QList<QSharedPointer<AnsweringLink>> links;

    Site()
    {
        transfer::Periods periods;
        periods.answer = 500;
        periods.serialLog = 500;
        periods.afterHeart = 500;
        w.window.getTransfer()->setPeriods(periods);
        IOFactory::setCreator([this](int) {
            QSharedPointer<AnsweringLink> link(new AnsweringLink);
            link->engine = w.window.getTransfer().data();
            links << link;
            return link;
        });
    }
    ~Site() { IOFactory::setCreator({}); }

    QString dbFile() const { return fixture.filePath(QStringLiteral("QovFireSystem.db")); }

    // While `refusing`, lock() has another process take the project's write
    // lock (an edit calls it where the user's store begins).
    bool refusing = false;
    std::unique_ptr<LockHolder> holder;
    void lock()
    {
        if (!refusing || holder)
            return;
        holder.reset(new LockHolder(QStringLiteral(QOV_LOCKHOLDER), QStringLiteral("QSQLITE"), dbFile()));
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

    // To Panel on the shown node; what the panel was sent, as text.
    QString sent(bool serial)
    {
        links.clear();
        driver.fillDialog(serial ? QVariantMap{{"comboBox", "/dev/scripted"}} : QVariantMap(), "OK");
        QTest::mouseClick(w.button("btnDownload"), Qt::LeftButton);
        ModalDriver::waitFor([&] { return !links.isEmpty() && w.button("btnDownload")->isEnabled(); }, 20000);
        settleEvents();
        return links.isEmpty() ? QString() : links.last()->sentTexts().join(QLatin1Char('\n'));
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
    QTableWidget* table = groupEvents(s);
    const QModelIndex index = table->model()->index(1, 1);
    QStyleOptionViewItem option;
    option.initFrom(table->viewport());
    option.rect = table->visualRect(index);
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    option.state |= QStyle::State_Enabled;
    const QRect box = table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, table);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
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
};

QString cellOf(Site& s, int row, int column)
{
    return s.w.cell(row, column);
}

QList<EditPath> editPaths()
{
    enum { DevDescription = 10, RepeaterDescription = 5, ZoneName = 1, ZoneColour = 2 };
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
         nullptr, QString()},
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
         "select count(*) from PanelInfo where controllerId = 1 and panelNo = 4 and panelType <> 3", "DACR Card", nullptr,
         QString()},
        {"key panel count", {"1-Main", "ZCP"}, [](Site& s) { chooseEntry(doubleClickCell(s.w.view, 0, 1), "3"); },
         [](Site& s) { return cellOf(s, 0, 1); },
         "select count(*) from PanelInfo where controllerId = 1 and panelType = 3", "3", nullptr, QString()},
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
         nullptr, QString()},
        {"add panel", {},
         [](Site& s) { s.panelMenu({}, "Add Panel", {{"cmbPanelId", "12"}, {"textEditPanelName", "Lobby"}}); },
         treeCaptions, "select count(*) from DeviceInfo where ControllerID = 12",
         "1-Main,2-Vela,4-Remote,10-Lumo8,12-Lobby,Zone", nullptr, QString(), true},
        {"edit panel", {},
         [](Site& s) { s.panelMenu({"2-Vela"}, "Edit Panel", {{"textEditPanelName", "Refused"}}); }, treeCaptions,
         "select ControllerName from ControllerInfo where ControllerID = 2",
         "1-Main,2-Refused,4-Remote,10-Lumo8,Zone", nullptr, QString(), true},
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
         "Sounder\n Z:000002", nullptr, QString(), true},
        {"VelaN key", {"2-Vela", "ZCP", "ZCP1"}, defineVelaKey, [](Site& s) { return velaTile(s, 3)->text(); },
         "select KeyType from KeyInfo where ControllerID = 2 and PanelNo = 1 and KeyNo = 3",
         "Sounder\n Z:000002", nullptr, QString(), true},
        {"group box", {"1-Main", "Net Group"}, clickGroupBox,
         [](Site& s) { return QString::number(groupEvents(s)->item(1, 1)->checkState()); },
         "select groupdata from GroupInfo_1 where panelid = 2", QString::number(Qt::Unchecked), nullptr,
         QString()},
    };
}

} // namespace

class tst_refusedEdits : public QObject
{
    Q_OBJECT
private slots:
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
            QVERIFY2(!sent.contains("Refused"), qPrintable(sent));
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
        QTest::newRow("device type table") << "btnDeviceType" << "SysSet.xml" << 1;
        QTest::newRow("device model table") << "btnModuleType" << "csvconfig/spec_EN.csv" << 2;
    }

    // The device type and model tables live in files: a file that cannot be
    // written keeps its content, the table shows it, and the user is told.
    void refusedSettingsFileKeepsTheStoredValue()
    {
        QFETCH(QString, button);
        QFETCH(QString, file);
        QFETCH(int, column);
        Site s;
        QVERIFY(s.fixture.isValid());
        QVERIFY(s.w.open({"1-Main"}));
        const QString path = fileManager::getPrjPath() + "/" + file;
        const auto bytes = [&path] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
        };
        const QByteArray before = bytes();
        bool ran = false;
        s.driver.handleModal([&](QWidget* dialog) {
            ran = true;
            auto* view = dialog->findChild<QTableView*>("tableView");
            dialog->resize(950, 800);
            settleEvents();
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
            QTest::qWait(QApplication::doubleClickInterval() + 20);
            edit();
            QVERIFY(cell.data().toString() != shown);
            dialog->close();
        });
        QTest::mouseClick(s.w.button(button.toLatin1().constData()), Qt::LeftButton);
        QVERIFY(ran);
        QCOMPARE(s.errorBoxes().size(), 1);
        QVERIFY(bytes() != before);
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
