#include "DayFigure.h"

#include "AnsweringLink.h"
#include "EchoLink.h"
#include "FixtureProject.h"
#include "Measure.h"
#include "ModalDriver.h"
#include "TreeItems.h"

#include "COM/AppDir.h"
#include "COM/CGlobal.h"
#include "Comm/IOFactory.h"
#include "mainwindow.h"
#include "treeWidget.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <functional>

#include <malloc.h>

namespace {

// One node of every table kind of the fixture.
const QList<QStringList> kTableNodes = {
    {},
    {QStringLiteral("1-Main")},
    {QStringLiteral("1-Main"), QStringLiteral("Loop")},
    {QStringLiteral("2-Vela"), QStringLiteral("Loop")},
    {QStringLiteral("1-Main"), QStringLiteral("Loop"), QStringLiteral("Loop1")},
    {QStringLiteral("10-Lumo8"), QStringLiteral("Loop"), QStringLiteral("Loop12")},
    {QStringLiteral("1-Main"), QStringLiteral("ZCP")},
    {QStringLiteral("2-Vela"), QStringLiteral("ZCP")},
    {QStringLiteral("1-Main"), QStringLiteral("Repeater")},
    {QStringLiteral("2-Vela"), QStringLiteral("Repeater")},
    {QStringLiteral("Zone")},
};

// The heap the process holds, in KiB (large blocks included).
double heapKb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1024.0;
}

// What the event loop does after a user's action: queued calls and
// deferred deletions.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The main window on the fixture, shown, as a user has it.
struct Window {
    FixtureProject fixture;
    ModalDriver driver;
    MainWindow window;
    treeWidget* tree;

    Window() : tree(window.findChild<treeWidget*>(QStringLiteral("tree")))
    {
        if (!fixture.isValid() || !tree)
            throw BenchFailure("the fixture project could not be built");
        window.resize(1600, 900);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            throw BenchFailure("the main window was not exposed");
    }

    void click(const QStringList& path)
    {
        if (!clickItem(tree, path))
            throw BenchFailure(("no tree item " + path.join(QLatin1Char('/'))).toStdString());
        settle();
    }

    void command(const char* entry)
    {
        driver.chooseMenu(QString::fromLatin1(entry));
        press("btnPrj");
    }

    void press(const char* button)
    {
        QTest::mouseClick(window.findChild<QToolButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        settle();
    }

    // An entry of the item's context menu; the driver answers what it opens.
    void menu(const QStringList& path, const char* entry)
    {
        driver.chooseMenu(QString::fromLatin1(entry));
        if (!rightClickItem(tree, path))
            throw BenchFailure(("no tree item " + path.join(QLatin1Char('/'))).toStdString());
        if (!ModalDriver::waitFor([this] { return driver.pending() == 0; }))
            throw BenchFailure(std::string("the menu entry was not answered: ") + entry);
        settle();
    }

    // A walk of the shown node, its link dialog answered OK, that ends with
    // the line `end` starts with.
    void walk(const char* button, const char* end)
    {
        driver.fillDialog({}, QStringLiteral("OK"));
        press(button);
        expectEnd(end);
    }

    void expectEnd(const char* start)
    {
        const QString end = window.statusBar()->currentMessage();
        if (!end.startsWith(QLatin1String(start)))
            throw BenchFailure(("a walk ended: " + end).toStdString());
    }
};

void clickFigures(const DaySize& size)
{
    Window w;
    const int clicks = qMax(size.clicks, size.warmUp + 2);
    // The two stretches compared: 500 clicks each at full size.
    const int stretch = qMin(500, (clicks - size.warmUp) / 2);
    for (int n = 0; n < size.warmUp; ++n)
        w.click(kTableNodes.at(n % kTableNodes.size()));
    const double startKb = heapKb();
    double firstMs = 0;
    double lastMs = 0;
    QElapsedTimer timer;
    for (int n = size.warmUp; n < clicks; ++n) {
        timer.start();
        w.click(kTableNodes.at(n % kTableNodes.size()));
        const double ms = timer.nsecsElapsed() / 1e6;
        if (n < size.warmUp + stretch)
            firstMs += ms;
        if (n >= clicks - stretch)
            lastMs += ms;
    }
    const double endKb = heapKb();
    const int measured = clicks - size.warmUp;
    printFigure(QStringLiteral("node clicks: heap after %1 clicks vs after %2").arg(clicks).arg(size.warmUp), endKb,
                startKb, QStringLiteral("kB"));
    printFigure(QStringLiteral("node clicks: heap growth per 1000 clicks vs heap at %1").arg(size.warmUp),
                (endKb - startKb) * 1000.0 / measured, startKb, QStringLiteral("kB"));
    printFigure(QStringLiteral("node clicks: ms of clicks %1-%2 vs %3-%4")
                    .arg(clicks - stretch + 1)
                    .arg(clicks)
                    .arg(size.warmUp + 1)
                    .arg(size.warmUp + stretch),
                lastMs, firstMs, QStringLiteral("ms"));
}

// Growth per 10 repetitions after the first one.
void printGrowth(const QString& what, int count, double startKb, double endKb)
{
    printFigure(QStringLiteral("%1: heap after %2 vs after the first").arg(what).arg(count), endKb, startKb,
                QStringLiteral("kB"));
    printFigure(QStringLiteral("%1: heap growth per 10 after the first").arg(what),
                (endKb - startKb) * 10.0 / qMax(1, count - 1), startKb, QStringLiteral("kB"));
}

void projectCycleFigure(const DaySize& size)
{
    Window w;
    const QString prj = w.fixture.folder() + QLatin1Char('/') + w.fixture.name() + QStringLiteral(".prj");
    double startKb = 0;
    for (int n = 0; n < qMax(2, size.cycles); ++n) {
        w.click({QStringLiteral("1-Main"), QStringLiteral("Loop"), QStringLiteral("Loop1")});
        w.command("\tClose project");
        w.driver.answerFile(prj);
        w.command("\tOpen project");
        if (!w.tree->topLevelItem(0) || w.tree->topLevelItem(0)->text(0) != w.fixture.name())
            throw BenchFailure("the project did not open again");
        if (n == 0)
            startKb = heapKb();
    }
    printGrowth(QStringLiteral("project close/open cycles"), qMax(2, size.cycles), startKb, heapKb());
}

// Repeats a walk with every link the window makes coming from `makeLink`
// (the window's own links again afterwards, whatever happened) and prints
// the heap's growth after the first walk, and the time of the last quarter
// of the walks against the first quarter after the first walk.
void walkGrowth(const QString& what, int count, const IOFactory::Creator& makeLink, const std::function<void()>& walk)
{
    struct Links {
        explicit Links(const IOFactory::Creator& make) { IOFactory::setCreator(make); }
        ~Links() { IOFactory::setCreator({}); }
    } links(makeLink);
    const int stretch = qMax(1, (count - 1) / 4);
    double startKb = 0;
    double firstMs = 0;
    double lastMs = 0;
    QElapsedTimer timer;
    for (int n = 0; n < count; ++n) {
        timer.start();
        walk();
        const double ms = timer.nsecsElapsed() / 1e6;
        if (n == 0)
            startKb = heapKb();
        else if (n <= stretch)
            firstMs += ms;
        if (n >= count - stretch)
            lastMs += ms;
    }
    printGrowth(what, count, startKb, heapKb());
    printFigure(QStringLiteral("%1: ms of walks %2-%3 vs 2-%4")
                    .arg(what)
                    .arg(count - stretch + 1)
                    .arg(count)
                    .arg(stretch + 1),
                lastMs, firstMs, QStringLiteral("ms"));
}

IOPTR echoLink(int)
{
    return IOPTR(new EchoLink);
}

// To Panel of the network panel's repeaters (a table node), over and over.
void walkFigure(const DaySize& size)
{
    Window w;
    w.click({QStringLiteral("1-Main"), QStringLiteral("Repeater")});
    walkGrowth(QStringLiteral("To Panel walks (echo link)"), qMax(2, size.walks), echoLink,
               [&w] { w.walk("btnDownload", "To Panel done"); });
}

// To Panel of the whole network panel: the walk shows each of its nodes as it
// goes, its editor pages (key pages, C&E, groups) included.
void controllerWalkFigure(const DaySize& size)
{
    Window w;
    w.click({QStringLiteral("1-Main")});
    walkGrowth(QStringLiteral("To Panel walks of a controller (echo link)"), qMax(2, size.walks), echoLink,
               [&w] { w.walk("btnDownload", "To Panel done"); });
}

// To PC of a network panel's repeaters and of one of its loops, in turns,
// from a panel that answers as the tests' scripted one does.
void uploadFigure(const DaySize& size)
{
    Window w;
    // The window keeps its link across walks: the link forgets what it
    // recorded before each walk, so that its records are not counted.
    QSharedPointer<AnsweringLink> link;
    const auto answeringLink = [&w, &link](int) {
        link.reset(new AnsweringLink);
        link->engine = w.window.getTransfer().data();
        return IOPTR(link);
    };
    const auto upload = [&w, &link](const QStringList& node) {
        w.click(node);
        if (link)
            link->clearRecords();
        w.walk("btnUpload", "To PC done");
    };
    walkGrowth(QStringLiteral("To PC walks (two nodes)"), qMax(2, size.walks), answeringLink, [&upload] {
        upload({QStringLiteral("1-Main"), QStringLiteral("Repeater")});
        upload({QStringLiteral("1-Main"), QStringLiteral("Loop"), QStringLiteral("Loop1")});
    });
}

// Export Excel of a controller with all its nodes, replacing the workbook.
void exportRepeatFigure(const DaySize& size)
{
    Window w;
    const QString file = AppDir::filePath(QStringLiteral("day.xlsx"));
    double startKb = 0;
    for (int n = 0; n < qMax(2, size.exports); ++n) {
        w.click({QStringLiteral("1-Main")});
        w.driver.answerFile(file);
        if (QFile::exists(file))
            w.driver.answerBox(QMessageBox::No); // Replace
        w.press("btnExportExcel");
        const QList<ModalDriver::Box> boxes = w.driver.boxes();
        if (boxes.isEmpty() || !boxes.last().text.startsWith(QStringLiteral("Saved")))
            throw BenchFailure("an export did not end saved");
        if (n == 0)
            startKb = heapKb();
    }
    printGrowth(QStringLiteral("exports of a controller"), qMax(2, size.exports), startKb, heapKb());
}

// Every dialog the window opens from its tree and buttons, opened and
// closed without a change: add and edit controller, zone quantity, the
// three link dialogs, device types and device models.
void dialogFigure(const DaySize& size)
{
    Window w;
    const auto round = [&w] {
        w.driver.rejectDialog();
        w.menu({}, "Add Panel");
        w.driver.rejectDialog();
        w.menu({QStringLiteral("1-Main")}, "Edit Panel");
        w.driver.rejectDialog();
        w.menu({QStringLiteral("Zone")}, "Set Zone Qty");
        for (const QStringList& node : {QStringList{QStringLiteral("1-Main"), QStringLiteral("Repeater")},
                                        QStringList{QStringLiteral("2-Vela"), QStringLiteral("Repeater")},
                                        QStringList{QStringLiteral("Zone")}}) {
            w.click(node);
            w.driver.rejectDialog();
            w.press("btnDownload");
            w.expectEnd("To Panel cancelled");
        }
        w.click({QStringLiteral("1-Main")});
        for (const char* button : {"btnDeviceType", "btnModuleType"}) {
            w.driver.rejectDialog();
            w.press(button);
        }
        if (w.driver.pending() != 0 || !w.driver.errors().isEmpty())
            throw BenchFailure("a dialog was not answered");
    };
    round();
    const double startKb = heapKb();
    for (int n = 1; n < qMax(2, size.dialogs); ++n)
        round();
    printGrowth(QStringLiteral("rounds of the window's 8 dialogs"), qMax(2, size.dialogs), startKb, heapKb());
}

} // namespace

void figureDay(const DaySize& size)
{
    CGlobal::instance()->setNetMode(false);
    clickFigures(size);
    projectCycleFigure(size);
    walkFigure(size);
    controllerWalkFigure(size);
    uploadFigure(size);
    exportRepeatFigure(size);
    dialogFigure(size);
}
