// qov_bench_bare: the floor under the open. Qt alone, none of the program's
// code: a window of the same kind (a tree of the site's controllers, their
// branches and loops; a table beside it) over the same database, started as
// the program starts and driven the same way: the click on Loop1 reads its
// rows raw into a plain table model. Prints the same stages as
// qov_bench_open (OpenStages.h).

#include "OpenStages.h"
#include "RawRead.h"

#include <QApplication>
#include <QHash>
#include <QMainWindow>
#include <QSplitter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidget>
#include <QVector>

namespace {

void fillTree(QSqlDatabase db, QTreeWidget* tree)
{
    auto* root = new QTreeWidgetItem(QStringList(QStringLiteral("site")));
    QHash<int, QTreeWidgetItem*> loopBranches;
    const QVector<QVariant> controllers =
        readAll(db, QStringLiteral("select ControllerID, ControllerName from ControllerInfo"));
    for (int i = 0; i + 1 < controllers.size(); i += 2) {
        auto* controller = new QTreeWidgetItem(root, QStringList(controllers.at(i + 1).toString()));
        for (const char* branch : {"Loop", "ZCP", "C&E", "Repeater", "Net Group", "Log"})
            new QTreeWidgetItem(controller, QStringList(QLatin1String(branch)));
        loopBranches.insert(controllers.at(i).toInt(), controller->child(0));
    }
    const QVector<QVariant> cards =
        readAll(db, QStringLiteral("select controllerId, panelNo from PanelInfo where panelType = 6 order by rowid"));
    for (int i = 0; i + 1 < cards.size(); i += 2) {
        if (QTreeWidgetItem* loops = loopBranches.value(cards.at(i).toInt())) {
            for (int loop : {2 * cards.at(i + 1).toInt() - 1, 2 * cards.at(i + 1).toInt()})
                new QTreeWidgetItem(loops, QStringList(QStringLiteral("Loop%1").arg(loop)));
        }
    }
    tree->addTopLevelItem(root);
}

// Loop1 of the first controller, read raw into a plain model.
void showLoop(QSqlDatabase db, QTableView* table)
{
    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    rows.exec(QStringLiteral("select * from DeviceInfo where ControllerID=1 and LoopId=1 and type=0"));
    auto* model = new QStandardItemModel(table);
    model->setColumnCount(rows.record().count());
    for (int row = 0; rows.next(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column)
            model->setItem(row, column, new QStandardItem(rows.value(column).toString()));
    }
    table->setModel(model);
}

} // namespace

int main(int argc, char** argv)
{
    const qint64 execStart = OpenStages::execNs();
    OpenStages::Stages stages;
    stages.main = OpenStages::sinceExecMs(execStart);
    if (argc < 3 || execStart == 0) {
        std::fprintf(stderr, "usage: qov_bench_exec qov_bench_bare <database> <rows>\n");
        return 2;
    }
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    const int rows = QByteArray(argv[2]).toInt();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
    if (!db.open())
        return 1;
    QMainWindow window;
    auto* splitter = new QSplitter;
    auto* tree = new QTreeWidget;
    auto* table = new QTableView;
    splitter->addWidget(tree);
    splitter->addWidget(table);
    window.setCentralWidget(splitter);
    fillTree(db, tree);
    QObject::connect(tree, &QTreeWidget::itemClicked, table, [db, table](QTreeWidgetItem* item) {
        if (item->text(0) == QLatin1String("Loop1"))
            showLoop(db, table);
    });
    stages.built = OpenStages::sinceExecMs(execStart);
    if (!OpenStages::showAndClick(&window, tree, table, rows, execStart, &stages))
        return 1;
    OpenStages::print(stages, table->model()->rowCount());
    return 0;
}
