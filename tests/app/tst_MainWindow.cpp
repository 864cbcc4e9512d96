#include "TestSupport.h"
#include "mainwindow.h"

#include "COM/CGlobal.h"
#include "Manager/fileManager.h"
#include "Manager/project.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class tst_MainWindow : public QObject
{
    Q_OBJECT
private slots:
    void windowAndIcon()
    {
        Q_INIT_RESOURCE(app);
        MainWindow window;
        QCOMPARE(window.windowTitle(), QString("QovCfg"));
        const QIcon icon(":/image/Config.png");
        QVERIFY(!icon.isNull());
        QVERIFY(!icon.pixmap(32, 32).isNull());
    }

    // The window reopens the project remembered last and makes it the
    // program's open project; without one it starts empty.
    void reopensLastProject()
    {
        TempAppDir appDir;
        QVERIFY(appDir.isValid());
        {
            MainWindow empty;
            QVERIFY(!empty.currentProject());
            QVERIFY(!CGlobal::instance()->getProject());
        }

        fileManager files;
        QCOMPARE(files.newPrj("Site A", QString()), fileManager::SUCCESS);
        QCOMPARE(fileManager::setLastPrjName("Site A"), fileManager::SUCCESS);
        {
            MainWindow window;
            QVERIFY(window.currentProject());
            QCOMPARE(CGlobal::instance()->getProject(), window.currentProject());
            QCOMPARE(QDir(fileManager::getPrjPath()).dirName(), QString("Site A"));
        }
        QVERIFY(!CGlobal::instance()->getProject());
    }

    // The program starts in its own folder: it removes old day folders,
    // shows its window and writes its log there.
    void programStartsAndLogs()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(copyTree(TempAppDir::templateDir(), dir.path()));
        QVERIFY(QFile::copy(TempAppDir::templateDir() + "/QovCfg", dir.filePath("QovCfg")));
        QFile::setPermissions(dir.filePath("QovCfg"), QFile::permissions(dir.filePath("QovCfg")) | QFile::ExeOwner);
        const QString old = "log/" + QDate::currentDate().addDays(-40).toString("yyyy-MM-dd");
        QVERIFY(QDir().mkpath(dir.filePath(old)));

        QProcess program;
        program.setProgram(dir.filePath("QovCfg"));
        program.setWorkingDirectory(QDir::tempPath());
        program.start();
        QVERIFY(program.waitForStarted());

        const QString logFile = dir.filePath("log/" + QDate::currentDate().toString("yyyy-MM-dd") + "/Logs.txt");
        QString log;
        for (int i = 0; i < 200 && !log.contains("QovCfg started"); ++i) {
            QTest::qWait(50);
            QFile f(logFile);
            if (f.open(QIODevice::ReadOnly))
                log = QString::fromUtf8(f.readAll());
        }
        const bool running = program.state() == QProcess::Running;
        program.kill();
        program.waitForFinished();
        QVERIFY2(running, program.readAllStandardError().constData());
        QVERIFY2(QRegularExpression("\\d\\d:\\d\\d:\\d\\d \\d\\d\\d  file://:0  QovCfg started \r\n").match(log).hasMatch(),
                 qPrintable(log));
        QVERIFY(!QDir(dir.filePath(old)).exists());
    }
};

QTEST_MAIN(tst_MainWindow)
#include "tst_MainWindow.moc"
