// qov_bench_open: the program's start as its entry point goes (the log, the
// main window, which opens the last project and loads its tree, shown
// maximized), then the user's click on Loop1. Run by qov_bench through
// qov_bench_exec with the program folder as argument; prints the stages
// from its exec (OpenStages.h).

#include "OpenStages.h"

#include "COM/AppDir.h"
#include "COM/Logger.h"
#include "COM/global.h"
#include "Comm/CfgEvent.h"
#include "UI/PixelIcon.h"
#include "mainwindow.h"
#include "treeWidget.h"

#include <QApplication>

int main(int argc, char** argv)
{
    const qint64 execStart = OpenStages::execNs();
    OpenStages::Stages stages;
    stages.main = OpenStages::sinceExecMs(execStart);
    if (argc < 3 || execStart == 0) {
        std::fprintf(stderr, "usage: qov_bench_exec qov_bench_open <program folder> <rows>\n");
        return 2;
    }
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    AppDir::setPath(QString::fromLocal8Bit(argv[1]));
    const int rows = QByteArray(argv[2]).toInt();
    registerRecordMetaTypes();
    CfgEvent::registerMetaTypes();

    Logger::getInstance()->clearLog(30);
    qDebug("QovCfg started");

    MainWindow window;
    stages.built = OpenStages::sinceExecMs(execStart);
    auto* tree = window.findChild<treeWidget*>(QStringLiteral("tree"));
    auto* table = window.findChild<QTableView*>(QStringLiteral("tableView"));
    if (!tree || !table)
        return 1;
    window.setWindowIcon(PixelIcon::make(QStringLiteral("Config"), {96}));
    if (!OpenStages::showAndClick(&window, tree, table, rows, execStart, &stages))
        return 1;
    OpenStages::print(stages, table->model()->rowCount());
    return 0;
}
