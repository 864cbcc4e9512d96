// Every repeated action of a day's work leaves nothing behind: after a few
// dozen repetitions the process holds as many objects, widgets and open
// descriptors as after the first ones, the main window as many children,
// and the heap grows less than what one repetition would leave behind over
// all of them. The same holds for actions the program refuses.
#include "AnsweringLink.h"
#include "FakeLumo8Panel.h"
#include "FakeUdpPanel.h"
#include "FileSizeLimit.h"
#include "FixtureProject.h"
#include "LiveObjects.h"
#include "ModalDriver.h"
#include "ProjectHolder.h"
#include "SerialPortHolder.h"
#include "SmallDisk.h"
#include "TableDriver.h"
#include "TableWindow.h"
#include "TestSupport.h"
#include "TreeItems.h"

#include "COM/AppDir.h"
#include "COM/CGlobal.h"
#include "COM/config.h"
#include "Comm/CIOUDP.h"
#include "Comm/IOFactory.h"
#include "UI/DeviceType/deviceTypeDlg.h"
#include "UI/Model/DevicePicture.h"
#include "treeWidget.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QMessageBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const int kWarmUp = 3;
const int kRepeats = 30;
// Fewer objects than repetitions: a repetition that leaves one behind fails.
const qint64 kObjectSlack = 5;

struct Footprint
{
    qint64 objects = 0;
    int widgets = 0;
    int windowChildren = 0;
    int areaRows = 0;
    qint64 heap = 0;
    int descriptors = 0;
};

// What the process holds once the events of the last action ran. Qt's
// pixmap cache is left as it is: a page made again for each action must
// draw into it what the first one drew, not its own copy.
Footprint footprint(const LiveObjects& live, TableWindow& w)
{
    settleEvents();
    const auto* grid = qobject_cast<QGridLayout*>(w.area->layout());
    return {live.count(), QApplication::allWidgets().size(), w.window.findChildren<QObject*>().size(),
            grid ? grid->rowCount() : 0, heapInUse(), openDescriptors()};
}

// Runs the action, then measures it repeated: nothing more is alive or open
// after the repetitions, and the heap grew less than `heapSlack`.
void checkRepeated(TableWindow& w, const std::function<bool()>& action, int repeats, qint64 heapSlack)
{
    LiveObjects live;
    for (int i = 0; i < kWarmUp; ++i)
        QVERIFY(action());
    const Footprint start = footprint(live, w);
    for (int i = 0; i < repeats; ++i)
        QVERIFY2(action(), qPrintable(QString("repetition %1").arg(i + 1)));
    const Footprint end = footprint(live, w);
    QCOMPARE(end.widgets, start.widgets);
    QCOMPARE(end.windowChildren, start.windowChildren);
    // Each editor page shown takes the editor area's one cell again.
    QCOMPARE(end.areaRows, start.areaRows);
    QVERIFY2(end.descriptors == start.descriptors,
             qPrintable(QString("%1 descriptors open after %2 repetitions, %3 before")
                            .arg(end.descriptors).arg(repeats).arg(start.descriptors)));
    QVERIFY2(end.objects - start.objects < kObjectSlack,
             qPrintable(QString("%1 objects more after %2 repetitions").arg(end.objects - start.objects).arg(repeats)));
    QVERIFY2(end.heap - start.heap < heapSlack, qPrintable(QString("the heap grew %1 kB over %2 repetitions")
                                                               .arg((end.heap - start.heap) / 1024)
                                                               .arg(repeats)));
}

// The window on the fixture, its links scripted panels that answer.
struct Day
{
    FixtureProject fixture;
    ModalDriver driver;
    TableWindow w;
    // The last link made; it holds the last press's records only.
    QSharedPointer<AnsweringLink> link;

    Day()
    {
        IOFactory::setCreator([this](int) {
            link.reset(new AnsweringLink);
            link->engine = w.window.getTransfer().data();
            return link;
        });
    }
    ~Day() { IOFactory::setCreator({}); }

    QString endLine() const { return w.window.statusBar()->currentMessage(); }
    QString lastBox() const { return driver.boxes().isEmpty() ? QString() : driver.boxes().last().text; }

    // An entry of the project button's menu.
    bool command(const char* entry)
    {
        driver.chooseMenu(entry);
        QTest::mouseClick(w.button("btnPrj"), Qt::LeftButton);
        settleEvents();
        return driver.pending() == 0 && driver.errors().isEmpty();
    }

    bool press(const QStringList& node, const char* button)
    {
        if (!w.open(node) || !w.button(button)->isEnabled())
            return false;
        if (link)
            link->clearRecords();
        QTest::mouseClick(w.button(button), Qt::LeftButton);
        settleEvents();
        return driver.pending() == 0 && driver.errors().isEmpty();
    }
};

} // namespace

class tst_repeatedActions : public QObject
{
    Q_OBJECT
private slots:
    void init() { CGlobal::instance()->setNetMode(false); }

    // Each dialog the window opens from its tree and its buttons, opened and
    // closed again.
    void dialogsLeaveNothing_data()
    {
        QTest::addColumn<QStringList>("node");
        QTest::addColumn<QString>("how");
        QTest::newRow("add controller") << QStringList() << "menu:Add Panel";
        QTest::newRow("edit controller") << QStringList{"1-Main"} << "menu:Edit Panel";
        QTest::newRow("zone quantity") << QStringList{"Zone"} << "menu:Set Zone Qty";
        QTest::newRow("network link") << QStringList{"1-Main", "Repeater"} << "btnDownload";
        QTest::newRow("serial link") << QStringList{"2-Vela", "Repeater"} << "btnDownload";
        QTest::newRow("zone's panel") << QStringList{"Zone"} << "btnDownload";
        QTest::newRow("device types") << QStringList{"1-Main"} << "btnDeviceType";
        QTest::newRow("device models") << QStringList{"1-Main"} << "btnModuleType";
    }
    void dialogsLeaveNothing()
    {
        QFETCH(QStringList, node);
        QFETCH(QString, how);
        Day day;
        QVERIFY(day.fixture.isValid());
        const auto open = [&] {
            day.driver.rejectDialog();
            if (how.startsWith("menu:"))
                return day.w.menu(day.driver, node, how.mid(5));
            const QByteArray button = how.toLatin1();
            return day.press(node, button.constData());
        };
        checkRepeated(day.w, open, kRepeats, 512 * 1024);
        QStringList dialogs = day.driver.seen();
        dialogs.removeDuplicates();
        QCOMPARE(dialogs.size(), how.startsWith("menu:") ? 2 : 1); // the menu and the dialog
    }

    // To Panel of a whole controller and To PC of its nodes, over and over:
    // no link, engine object, timer or page of a run stays.
    void walksLeaveNothing_data()
    {
        QTest::addColumn<QStringList>("node");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("end");
        // The whole controller shows each of its nodes, editor pages
        // included, as it goes.
        QTest::newRow("To Panel of a controller") << QStringList{"1-Main"} << "btnDownload" << "To Panel done";
        QTest::newRow("To PC of repeaters") << QStringList{"1-Main", "Repeater"} << "btnUpload" << "To PC done";
        QTest::newRow("To PC of a loop") << QStringList{"1-Main", "Loop", "Loop1"} << "btnUpload" << "To PC done";
    }
    void walksLeaveNothing()
    {
        QFETCH(QStringList, node);
        QFETCH(QString, button);
        QFETCH(QString, end);
        Day day;
        QVERIFY(day.fixture.isValid());
        const QByteArray name = button.toLatin1();
        const auto walk = [&] {
            day.driver.fillDialog({}, "OK");
            return day.press(node, name.constData()) && day.endLine().startsWith(end);
        };
        checkRepeated(day.w, walk, kRepeats, 512 * 1024);
        QVERIFY2(day.endLine().startsWith(end), qPrintable(day.endLine()));
    }

    // Export Excel of a controller into the same workbook, replaced each time.
    // The network C&E page shown on the way once left its buttons' drawings
    // in Qt's pixmap cache on every export (~20 kB; 594 kB over the 15). What
    // still stays (~290 kB) is Qt's own file dialog, made for each export,
    // whose standard icons it draws anew each time (bounded by the cache's
    // limit).
    void exportsLeaveNothing()
    {
        Day day;
        QVERIFY(day.fixture.isValid());
        const QString file = AppDir::filePath("day.xlsx");
        const auto exportOnce = [&] {
            day.driver.answerFile(file);
            if (QFile::exists(file))
                day.driver.answerBox(QMessageBox::No); // Replace
            return day.press({"1-Main"}, "btnExportExcel")
                && day.driver.boxes().last().text.startsWith("Saved 16 sheet(s)");
        };
        checkRepeated(day.w, exportOnce, 15, 448 * 1024);
    }

    // Actions the program refuses, each twenty times: every one ends with its
    // box or end line and leaves no descriptor, object or window behind.
    // Export: libxlsxwriter once kept a temporary file open for every sheet
    // it had not written when its close failed (16 a refused export).
    void refusedActionsLeaveNothing_data()
    {
        QTest::addColumn<QString>("action");
        for (const char* action :
             {"export onto a full filesystem", "export at a file size limit", "Save As onto a held project",
              "Save As into the project's own folder", "open of a held project, read-only", "To Panel on a held port",
              "To PC on a held port", "panel search with no panel"})
            QTest::newRow(action) << QString(action);
    }
    void refusedActionsLeaveNothing()
    {
        QFETCH(QString, action);
        Day day;
        QVERIFY(day.fixture.isValid());
        const char* const saveAs = "\tSave as project";
        const char* const open = "\tOpen project";
        std::function<bool()> refused;
        qint64 heapSlack = 512 * 1024;
        std::unique_ptr<SmallDisk> disk;
        std::unique_ptr<ProjectHolder> holder;
        std::unique_ptr<FakeLumo8Panel> panel;
        std::unique_ptr<SerialPortHolder> portHolder;
        QSharedPointer<QLockFile> udpPorts;
        const QString other = AppDir::filePath("Projects/Other");
        const auto exportInto = [&day](const QString& file) {
            day.driver.answerFile(file);
            return day.press({"1-Main"}, "btnExportExcel") && day.lastBox().startsWith("Can't save excel file")
                && !QFile::exists(file);
        };
        if (action == "export onto a full filesystem") {
            disk.reset(new SmallDisk(256 * 1024));
            if (!disk->isMounted())
                QSKIP(qPrintable("no tmpfs can be mounted here: " + disk->error()));
            QVERIFY(disk->fillLeaving(0));
            refused = [&] { return exportInto(disk->filePath("day.xlsx")); };
        } else if (action == "export at a file size limit") {
            refused = [&] {
                FileSizeLimit limit(4096);
                return exportInto(AppDir::filePath("limited.xlsx"));
            };
        } else if (action == "Save As onto a held project") {
            QVERIFY(copyTree(day.fixture.folder(), other));
            holder.reset(new ProjectHolder(other));
            QVERIFY(holder->holds());
            refused = [&] {
                day.driver.answerFile(other);
                return day.command(saveAs) && day.lastBox().contains("Save As does not replace it");
            };
        } else if (action == "Save As into the project's own folder") {
            refused = [&] {
                day.driver.answerFile(day.fixture.folder());
                return day.command(saveAs) && day.lastBox().contains("a project is not copied into itself");
            };
        } else if (action == "open of a held project, read-only") {
            QVERIFY(copyTree(day.fixture.folder(), other));
            holder.reset(new ProjectHolder(other));
            QVERIFY(holder->holds());
            const QString title = day.w.window.windowTitle();
            // Two opens a repetition, each through Qt's file dialog, which
            // draws its standard icons anew each time (see the exports above).
            heapSlack = 1024 * 1024;
            refused = [&, title] {
                day.driver.answerFile(other + "/" + day.fixture.name() + ".prj");
                day.driver.answerBox(QMessageBox::Open);
                const bool readOnly = day.command(open) && day.w.window.windowTitle().endsWith("read-only");
                day.driver.answerFile(day.fixture.filePath(day.fixture.name() + ".prj"));
                return readOnly && day.command(open) && day.w.window.windowTitle() == title;
            };
        } else if (action.endsWith("on a held port")) {
            panel.reset(new FakeLumo8Panel(FixtureProject::Lumo8Id));
            QVERIFY(panel->isValid());
            portHolder.reset(new SerialPortHolder(panel->portName()));
            QVERIFY2(portHolder->holds(), qPrintable(portHolder->errorText()));
            IOFactory::setCreator({});
            const char* button = action.startsWith("To Panel") ? "btnDownload" : "btnUpload";
            refused = [&, button] {
                day.driver.fillDialog({{"comboBox", panel->portName()}}, "OK");
                return day.press({"10-Lumo8", "Loop", "Loop1"}, button) && day.lastBox().startsWith("COM open error!")
                    && day.endLine().contains("failed");
            };
        } else {
            udpPorts = FakeUdpPanel::lockPorts();
            QVERIFY2(udpPorts, qPrintable(FakeUdpPanel::lockError()));
            CIOUDP::setSearchWindowMs(FakeUdpPanel::QuickSearchMs);
            IOFactory::setCreator({});
            refused = [&] {
                day.driver.fillDialog({{"comboBox", "127.0.0.1"}}, "OK");
                return day.press({"1-Main", "Repeater"}, "btnDownload") && day.endLine().startsWith("To Panel failed");
            };
        }
        const auto once = [&] {
            const bool ok = refused();
            if (!ok)
                qWarning().noquote() << "box:" << day.lastBox() << "end line:" << day.endLine();
            day.driver.clear();
            return ok;
        };
        checkRepeated(day.w, once, 20, heapSlack);
    }

    // The network C&E page, made again on every visit, draws its tool buttons
    // and its palettes' pictures from icons made once, which look as the
    // icons the page made for itself: of the files, of the pictures scaled.
    void formulaPageSharesItsIcons()
    {
        Day day;
        QVERIFY(day.fixture.isValid());
        const QList<QPair<const char*, QString>> buttons = {
            {"btn_all", ":/ico/Ico/back.png"},   {"btn_query", ":/ico/Ico/bigSearch.png"},
            {"btn_copy", ":/ico/Ico/Zone.png"},  {"btn_dele", ":/ico/Ico/del.png"},
            {"btn_new", ":/ico/Ico/add.png"},    {"btn_cancel", ":/ico/Ico/closeBtn.png"},
            {"btn_save", ":/ico/Ico/ok.png"},    {"btn_deleItem", ":/ico/Ico/del.png"},
            {"btn_editItem", ":/ico/Ico/Zone.png"},
        };
        const auto button = [&day](const char* name) { return day.w.area->findChild<QToolButton*>(name); };
        // The palettes' pictures, in their rows' order.
        const auto pictures = [&day] {
            QList<QTreeWidgetItem*> items;
            for (const char* name : {"m_pInElementTree", "m_pOutElementTree"}) {
                auto* palette = day.w.area->findChild<QTreeWidget*>(name);
                for (QTreeWidgetItemIterator it(palette); palette && *it; ++it)
                    if ((*it)->parent())
                        items << *it;
            }
            return items;
        };
        const auto iconKeys = [&] {
            QList<qint64> keys;
            for (const auto& b : buttons)
                keys << (button(b.first) ? button(b.first)->icon().cacheKey() : 0);
            for (QTreeWidgetItem* item : pictures())
                keys << item->icon(0).cacheKey();
            return keys;
        };
        QVERIFY(day.w.open({"1-Main", "C&E"}));
        const QList<qint64> first = iconKeys();
        QVERIFY(pictures().size() > 5);
        QVERIFY(!first.contains(0));
        QVERIFY(day.w.open({"1-Main", "Repeater"}));
        QVERIFY(day.w.open({"1-Main", "C&E"}));
        QCOMPARE(iconKeys(), first);
        auto* pages = day.w.area->findChild<QStackedWidget*>("stackedWidget");
        for (int shown : {0, 1}) {
            pages->setCurrentIndex(shown);
            const QImage shared = day.w.area->grab().toImage();
            for (const auto& b : buttons)
                button(b.first)->setIcon(QIcon(b.second));
            for (QTreeWidgetItem* item : pictures()) {
                const QPixmap* picture = config::instance()->getDeviceImage(item->data(1, Qt::UserRole).toInt());
                item->setIcon(0, QIcon(picture->scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
            }
            QVERIFY2(day.w.area->grab().toImage() == shared, shown ? "the editor page" : "the list page");
        }
    }

    // The device type dialog draws each type's picture from one pixmap made
    // once, the file's picture at cell size; painting again changes nothing.
    void deviceTypePicturesMadeOnce()
    {
        Day day;
        QVERIFY(day.fixture.isValid());
        QVERIFY(day.w.open({"1-Main"}));
        int checked = 0;
        day.driver.handleModal([&](QWidget* dialog) {
            auto* view = dialog->findChild<QTableView*>();
            QAbstractItemModel* model = view ? view->model() : nullptr;
            if (model) {
                const int pictureColumn = 3;
                const QImage firstGrab = dialog->grab().toImage();
                for (int row = 0; row < model->rowCount(); ++row) {
                    const QModelIndex cell = model->index(row, pictureColumn);
                    const QPixmap first = cell.data(Qt::DecorationRole).value<QPixmap>();
                    const QPixmap again = cell.data(Qt::DecorationRole).value<QPixmap>();
                    if (first.isNull() || first.cacheKey() != again.cacheKey())
                        continue;
                    QString file = DevicePicture::fileOf(cell.data().toString());
                    if (!QFile::exists(file))
                        file = DevicePicture::fileOf("00");
                    const QImage expected = QImage(file).scaled(20, 20, Qt::IgnoreAspectRatio,
                                                                Qt::FastTransformation);
                    if (first.toImage().convertToFormat(QImage::Format_ARGB32)
                        == expected.convertToFormat(QImage::Format_ARGB32))
                        ++checked;
                }
                if (dialog->grab().toImage() != firstGrab)
                    checked = -1;
            }
            static_cast<QDialog*>(dialog)->reject();
        });
        QTest::mouseClick(day.w.button("btnDeviceType"), Qt::LeftButton);
        QVERIFY(ModalDriver::waitFor([&] { return day.driver.pending() == 0; }));
        QVERIFY2(checked > 10, qPrintable(QString("%1 pictures as the file shows them, made once").arg(checked)));
    }
};

QTEST_MAIN(tst_repeatedActions)
#include "tst_repeatedActions.moc"
