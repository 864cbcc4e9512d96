/*
 * Times Compare with Panel against To PC on one loop, both driven through the real main window. A
 * To Panel walk first fills an in-process panel, which then answers the loop requests of both
 * timed walks from that stored copy. The panel replaces the program's links through IOFactory's
 * creator for as long as the measurement runs. Each walk is checked by its closing status bar
 * line, and a mismatch throws BenchFailure, so a failed walk never yields a figure.
 */
#include "CompareFigure.h"

#include "FixtureProject.h"
#include "Measure.h"
#include "ModalDriver.h"
#include "ScriptedLink.h"
#include "TreeItems.h"

#include "Comm/HeartEvent.h"
#include "Comm/IOFactory.h"
#include "Comm/LoopInfoDefineEvent.h"
#include "Comm/RequestLoopInfoEvent.h"
#include "Comm/transfer.h"
#include "mainwindow.h"
#include "treeWidget.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// A network panel in the process: it keeps the loop devices To Panel sends
// and answers a loop request with them; every other event gets the
// heartbeats the engine expects.
class LoopPanel : public ScriptedLink
{
public:
    // Must be set before the first event arrives: sendEventToPanel dereferences it for any event
    // that yields no devices.
    transfer* engine = nullptr;

    void sendEventToPanel(CfgEvent* event) override
    {
        const int serial = event->m_nSerialId;
        const int panel = event->m_nPanelId;
        QList<LoopInfoDefineEvent> devices;
        // Stored by value under its address, so sending a device again replaces the earlier copy
        // and devices() counts distinct addresses.
        if (auto* device = dynamic_cast<LoopInfoDefineEvent*>(event))
            m_devices.insert(device->m_nOneCode, *device);
        if (auto* request = dynamic_cast<RequestLoopInfoEvent*>(event)) {
            // The end is exclusive: start 1 with count 3 looks up 1, 2 and 3. Addresses with no
            // stored device are skipped.
            for (int address = request->m_nStartOneCode; address < request->m_nStartOneCode + request->m_nCount;
                 ++address) {
                if (m_devices.contains(address))
                    devices << m_devices.value(address);
            }
        }
        // Devices stand in for heartbeats. Without any, even for a request that matched nothing,
        // at least one heartbeat goes out: an expected count of 0 still gives 1.
        const int hearts = devices.isEmpty() ? qMax(1, engine->expectedCount(serial)) : 0;
        // Answers wait for the event loop, so none arrives inside the send call. The lambda copies
        // what it needs because the event is not kept.
        QTimer::singleShot(0, this, [this, serial, panel, devices, hearts] {
            for (const LoopInfoDefineEvent& device : devices) {
                auto* answer = new LoopInfoDefineEvent(device);
                answer->m_nSerialId = serial;
                answer->m_nPanelId = panel;
                this->answer(answer);
            }
            for (int i = 0; i < hearts; ++i) {
                auto* heart = new HeartEvent;
                heart->m_nSerialId = serial;
                heart->m_nPanelId = panel;
                this->answer(heart);
            }
        });
    }

    int devices() const { return m_devices.size(); }

private:
    QMap<int, LoopInfoDefineEvent> m_devices;
};

// Member order matters: the fixture is built before the window and destroyed after it.
struct Window {
    FixtureProject fixture;
    ModalDriver driver;
    MainWindow window;

    Window()
    {
        if (!fixture.isValid())
            throw BenchFailure("the fixture project could not be built");
        window.resize(1600, 900);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            throw BenchFailure("the main window was not exposed");
    }

    QToolButton* button(const char* name) { return window.findChild<QToolButton*>(QString::fromLatin1(name)); }

    // Ms of one walk, its link dialog answered OK; it must end with `end`.
    double walk(const std::function<void()>& start, const char* end)
    {
        // Queued before start(), which may not return until the dialog has been answered.
        driver.fillDialog({}, QStringLiteral("OK"));
        QElapsedTimer timer;
        timer.start();
        start();
        const double ms = timer.nsecsElapsed() / 1e6;
        const QString line = window.statusBar()->currentMessage();
        if (!line.startsWith(QLatin1String(end)))
            throw BenchFailure(("a walk ended: " + line).toStdString());
        // Work the walk left queued runs here, after the time was taken, so it burdens neither
        // this figure nor the next walk.
        QCoreApplication::processEvents();
        return ms;
    }
};

} // namespace

void figureCompare(int rounds)
{
    Window w;
    QSharedPointer<LoopPanel> panel(new LoopPanel);
    panel->engine = w.window.getTransfer().data();
    // The destructor clears the creator even when a walk throws. Every link made shares the one
    // panel, so its stored devices outlast a single walk.
    struct Links {
        explicit Links(const IOFactory::Creator& make) { IOFactory::setCreator(make); }
        ~Links() { IOFactory::setCreator({}); }
    } links([panel](int) { return IOPTR(panel); });

    const QStringList loop{QStringLiteral("1-Main"), QStringLiteral("Loop"), QStringLiteral("Loop1")};
    if (!clickItem(w.window.findChild<treeWidget*>(QStringLiteral("tree")), loop))
        throw BenchFailure("no Loop1 of 1-Main");
    w.walk([&w] { QTest::mouseClick(w.button("btnDownload"), Qt::LeftButton); }, "To Panel done");
    if (panel->devices() != 242)
        throw BenchFailure(QStringLiteral("the panel holds %1 devices, not 242").arg(panel->devices()).toStdString());

    const auto toPc = [&w] {
        return QList<double>{
            w.walk([&w] { QTest::mouseClick(w.button("btnUpload"), Qt::LeftButton); }, "To PC done")};
    };
    // The menu entry's action, as a click on it triggers it: a popup menu
    // is found by the modal driver's 10 ms poll, which To PC's click does
    // not wait for, and that wait is not the compare's.
    QAction* entry = w.window.findChild<QAction*>(QStringLiteral("actionCompare"));
    if (!entry)
        throw BenchFailure("no Compare with Panel entry");
    const auto compare = [&w, entry] {
        const double ms = w.walk([entry] { entry->trigger(); },
                                 "Compare with Panel done: Loop1: all 242 devices agree");
        // Hidden after the time was taken, so the result window's closing is not measured.
        if (QWidget* shown = w.window.findChild<QWidget*>(QStringLiteral("PanelCompareWindow")))
            shown->hide();
        return QList<double>{ms};
    };
    // The order here fixes the indexes below: 0 is the compare, 1 is To PC. Rounds below 1 count
    // as 1.
    const QList<QList<double>> medians = inTurns(qMax(1, rounds), {compare, toPc});
    printFigure(QStringLiteral("Compare with Panel of a 242-device loop vs To PC of it"), medians.at(0).at(0),
                medians.at(1).at(0), QStringLiteral("ms"));
}
