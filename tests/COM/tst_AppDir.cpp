/*
 * Pins where program files are looked up: beside the executable by default, or in a temporary
 * folder for as long as a TempAppDir object lives.
 */
#include "COM/AppDir.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtTest>

class tst_AppDir : public QObject
{
    Q_OBJECT
private slots:
    void defaultIsExecutableFolder()
    {
        AppDir::setPath(QString());
        QCOMPARE(AppDir::path(), QCoreApplication::applicationDirPath());
    }

    void tempAppDirRedirectsAndRestores()
    {
        {
            TempAppDir dir;
            QVERIFY(dir.isValid());
            QCOMPARE(AppDir::path(), QFileInfo(dir.path()).absoluteFilePath());
            QCOMPARE(AppDir::filePath("x.db"), dir.path() + "/x.db");
        }
        // The inner block has ended, so the guard's destructor must already have restored the
        // default.
        QCOMPARE(AppDir::path(), QCoreApplication::applicationDirPath());
    }
};

QTEST_GUILESS_MAIN(tst_AppDir)
#include "tst_AppDir.moc"
