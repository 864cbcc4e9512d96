#include "COM/Logger.h"
#include "COM/global.h"
#include "Comm/CfgEvent.h"
#include "mainwindow.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    // Must be set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    registerRecordMetaTypes();
    CfgEvent::registerMetaTypes();

    Logger::getInstance()->clearLog(30);
    qDebug("QovCfg started");

    MainWindow window;
    window.showMaximized();
    window.setWindowIcon(QIcon(QStringLiteral(":/image/Config.png")));
    return app.exec();
}
