/*
 * Prepares the application object, meta types and log before building the main window, whose
 * constructor already tries to open the last project.
 */
#include "COM/Logger.h"
#include "COM/global.h"
#include "Comm/CfgEvent.h"
#include "UI/PixelIcon.h"
#include "mainwindow.h"

#include <QApplication>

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
    window.setWindowIcon(PixelIcon::make(QStringLiteral("Config"), {96}));
    // The box about load problems, queued by the window's constructor, appears only once this loop
    // runs.
    return app.exec();
}
