/*
 * Drives the main window's download and upload buttons against fake panels and prints each walk's
 * time beside a lower bound or a faster path. Every measurement goes through walk(), which picks
 * the rows, presses the button and checks the status line. Serial walks are set against the pauses
 * computed from the frames the fake panel recorded; network walks against the same walks over an
 * in-process link. A walk that ends otherwise than expected throws BenchFailure, which ends the
 * figure.
 */
#include "SerialFigure.h"

#include "AnsweringLink.h"
#include "FakeLumo8Panel.h"
#include "FakeUdpPanel.h"
#include "FakeVelaNPanel.h"
#include "Measure.h"
#include "TransferWindow.h"
#include "TreeItems.h"
#include "WireNeeds.h"

#include "Comm/CIOUDP.h"
#include "Comm/IOFactory.h"
#include "Manager/dbManager.h"
#include "mainwindow.h"

#include <QElapsedTimer>
#include <QLockFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>

#include <cstdio>

namespace {

enum class Family { VelaN, Lumo8, Network };

const char* typeOf(Family family)
{
    // The text has to match an entry of the window's panel type box.
    return family == Family::VelaN ? "2-Vela" : family == Family::Lumo8 ? "10-Lumo8" : "1-Main";
}

// One walk of the first `records` zones of the network panel's node as the
// family's panel type, timed from the press to its end line.
double walk(TransferWindow& w, Family family, int records, const char* button, const QString& port,
            const char* end)
{
    if (!clickItem(w.tree, {QStringLiteral("1-Main")}) || !clickItem(w.tree, {QStringLiteral("Zone")}))
        throw BenchFailure("no zone node");
    w.selectFirstRows(records);
    // The panel type is given to the driver before the clock starts; the port goes in with the
    // press, which is timed.
    w.driver.fillDialog({{QStringLiteral("comboBox_PanelType"), QLatin1String(typeOf(family))}}, QStringLiteral("OK"));
    QElapsedTimer timer;
    timer.start();
    w.press(button, {{QStringLiteral("comboBox"), port}});
    // The time is taken and the status line read as soon as press returns, so press has to last
    // until the walk has ended.
    const double ms = timer.nsecsElapsed() / 1e6;
    const QString line = w.window.statusBar()->currentMessage();
    if (!line.startsWith(QLatin1String(end)))
        throw BenchFailure(("the walk ended: " + line).toStdString());
    return ms;
}

// To Panel, then To PC, of the first `records` zones.
QList<double> zoneWalks(TransferWindow& w, Family family, int records, const QString& port)
{
    // A braced list is evaluated from left to right, so To Panel runs before To PC, and the times
    // come back in that order.
    return {walk(w, family, records, "btnDownload", port, "To Panel done"),
            walk(w, family, records, "btnUpload", port, "To PC done")};
}

// The walks to a fake serial panel, each with the least time its frames
// take on the wire.
QList<double> serialRound(TransferWindow& w, bool velaN, int records, const QString& port,
                          const std::function<QList<QByteArray>()>& frames)
{
    // The panel's list keeps the frames of earlier walks, so each walk's own are cut out by
    // position. With 10 frames before and 6 sent by To Panel, To Panel's are taken from index 10
    // and To PC's from index 16.
    const int before = frames().size();
    const double toPanelMs = walk(w, velaN ? Family::VelaN : Family::Lumo8, records, "btnDownload", port,
                                  "To Panel done");
    const QList<QByteArray> toPanel = frames().mid(before);
    const double toPcMs = walk(w, velaN ? Family::VelaN : Family::Lumo8, records, "btnUpload", port, "To PC done");
    const QList<QByteArray> toPc = frames().mid(before + toPanel.size());
    // Each time is followed by its floor, the order printWalks reads.
    return {toPanelMs, double(WireNeed::floorMs(velaN, toPanel)), toPcMs, double(WireNeed::floorMs(velaN, toPc))};
}

// The same walks with every link the window makes an in-process one that
// answers at once.
QList<double> inProcessRound(TransferWindow& w, int records)
{
    // Replaces the factory for all link types: the type number is ignored. The creator holds a
    // reference to `w`, so it must be taken out again before the window goes.
    IOFactory::setCreator([&w](int) {
        auto* link = new AnsweringLink;
        link->engine = w.window.getTransfer().data();
        return IOPTR(link);
    });
    // Puts the default creator back also when a walk throws. Without it the next round's network
    // walks would run over the in-process link too and the comparison would mean nothing.
    struct Restore {
        ~Restore() { IOFactory::setCreator({}); }
    } restore;
    const QString port = QStringLiteral("127.0.0.1");
    return {walk(w, Family::Network, records, "btnDownload", port, "To Panel"),
            walk(w, Family::Network, records, "btnUpload", port, "To PC")};
}

// Expects four values in `m`: To Panel and its baseline, then To PC and its baseline.
void printWalks(const QString& name, const QList<double>& m, const QString& against)
{
    printFigure(QStringLiteral("%1 To Panel vs %2").arg(name, against), m.value(0), m.value(1), QStringLiteral("ms"));
    printFigure(QStringLiteral("%1 To PC vs %2").arg(name, against), m.value(2), m.value(3), QStringLiteral("ms"));
}

// Names every family takes whole: no texts question.
void nameZonesWhole()
{
    QSqlQuery sql(QSqlDatabase::database(dbManager::projectConnection()));
    // Zone 12 becomes Z12: short and different for each id.
    if (!sql.exec(QStringLiteral("update ZoneInfo set Description = 'Z' || id")))
        throw BenchFailure("the zone names were not set");
}

// One walk to a fake serial panel against the least time its frames take
// on the wire.
QList<double> serialWalk(TransferWindow& w, bool velaN, const char* button, const QString& port,
                         const std::function<QList<QByteArray>()>& frames)
{
    const int before = frames().size();
    // The button decides which end line counts as success.
    const bool toPanel = qstrcmp(button, "btnDownload") == 0;
    const double ms = walk(w, velaN ? Family::VelaN : Family::Lumo8, 1, button, port,
                           toPanel ? "To Panel done" : "To PC done");
    return {ms, double(WireNeed::floorMs(velaN, frames().mid(before)))};
}

// The two fake serial panels and the main window on the fixture, its zones
// named whole.
struct SerialBench
{
    SerialBench()
        : velaN(FixtureProject::VelaId),
          lumo8(FixtureProject::Lumo8Id)
    {
        // Checked before any walk, so a missing terminal or project shows as its own failure. The
        // zones are renamed last, as that needs the fixture's open database.
        if (!velaN.start() || !lumo8.isValid())
            throw BenchFailure("no pseudo-terminal for the fake serial panels");
        if (!w.fixture.isValid())
            throw BenchFailure("the fixture project could not be built");
        nameZonesWhole();
    }

    // The order matters: members are built from top to bottom and destroyed in reverse, so the
    // panels are there before the window and outlast it.
    FakeVelaNPanel velaN;
    FakeLumo8Panel lumo8;
    TransferWindow w;
};

} // namespace

void figureSerialOnce()
{
    SerialBench bench;
    FakeVelaNPanel& velaN = bench.velaN;
    FakeLumo8Panel& lumo8 = bench.lumo8;
    TransferWindow& w = bench.w;
    // The frames are passed as a function, not a list, because serialWalk reads them both before
    // and after the walk.
    const QList<double> toPanel =
        serialWalk(w, true, "btnDownload", velaN.portName(), [&] { return velaN.frames(); });
    const QList<double> toPc = serialWalk(w, false, "btnUpload", lumo8.portName(), [&] { return lumo8.frames(); });
    const QString against = QStringLiteral("the wire's pauses");
    printFigure(QStringLiteral("VelaN zones x1 To Panel vs %1").arg(against), toPanel.value(0), toPanel.value(1),
                QStringLiteral("ms"));
    printFigure(QStringLiteral("Lumo8 zones x1 To PC vs %1").arg(against), toPc.value(0), toPc.value(1),
                QStringLiteral("ms"));
}

void figureSerial(int records, int rounds)
{
    SerialBench bench;
    FakeVelaNPanel& velaN = bench.velaN;
    FakeLumo8Panel& lumo8 = bench.lumo8;
    TransferWindow& w = bench.w;

    const QString zones = QStringLiteral("zones x%1").arg(records);
    const QList<QList<double>> serial = inTurns(
        rounds, {[&] { return serialRound(w, true, records, velaN.portName(), [&] { return velaN.frames(); }); },
                 [&] { return serialRound(w, false, records, lumo8.portName(), [&] { return lumo8.frames(); }); }});
    printWalks(QStringLiteral("VelaN ") + zones, serial.at(0), QStringLiteral("the wire's pauses"));
    printWalks(QStringLiteral("Lumo8 ") + zones, serial.at(1), QStringLiteral("the wire's pauses"));

    // The network panel's ports are the tests' too: measured only when no
    // test holds them now.
    const QSharedPointer<QLockFile> ports = FakeUdpPanel::lockPorts(1000);
    // The serial figures are printed by now, so giving up here loses just the network ones.
    // `ports` stays in scope to the end of the function, which keeps the lock through the walks.
    if (!ports) {
        std::printf("network %s walks: not measured, %s\n", qPrintable(zones), qPrintable(FakeUdpPanel::lockError()));
        return;
    }
    FakeUdpPanel network(FixtureProject::MainId);
    // Zone 7 is stored as "7", "000007", "5", "Z7" and zeros, named in the form nameZonesWhole
    // gives the project's zones. The records are put in before the panel starts to answer.
    for (int zone = 1; zone <= records; ++zone)
        network.putRecord(113, {QString::number(zone), QStringLiteral("%1").arg(zone, 6, 10, QLatin1Char('0')),
                                QStringLiteral("5"), QStringLiteral("Z%1").arg(zone), QStringLiteral("0"),
                                QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                                QStringLiteral("0")});
    if (!network.start())
        throw BenchFailure("the fake network panel could not bind its port");
    CIOUDP::setSearchWindowMs(FakeUdpPanel::QuickSearchMs);
    const QList<QList<double>> m =
        inTurns(rounds, {[&] { return zoneWalks(w, Family::Network, records, QStringLiteral("127.0.0.1")); },
                         [&] { return inProcessRound(w, records); }});
    // Each round returned To Panel and To PC of one kind of link; they are regrouped here so that
    // each network time stands before its in-process one.
    printWalks(QStringLiteral("network ") + zones, {m.at(0).value(0), m.at(1).value(0), m.at(0).value(1), m.at(1).value(1)},
               QStringLiteral("an in-process link"));
}
