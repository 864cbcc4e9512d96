#ifndef READONLYWINDOW_H
#define READONLYWINDOW_H

#include "FileBytes.h"
#include "FixtureProject.h"
#include "ModalDriver.h"
#include "ProjectHolder.h"
#include "TestWindow.h"

#include <QMap>
#include <QMessageBox>

#include <memory>

// The fixture project held by another program (qov_projectholder) and the
// main window that opened it read-only: the one question at the start is
// answered Open. The folder's bytes are taken before the window opens.
struct ReadOnlyWindow
{
    FixtureProject fixture;
    ProjectHolder other;
    QMap<QString, QByteArray> files;
    ModalDriver driver;
    std::unique_ptr<TestWindow> window;

    ReadOnlyWindow() : other(fixture.folder()), files(folderBytes(fixture.folder()))
    {
        driver.answerBox(QMessageBox::Open);
        window.reset(new TestWindow);
    }

    // True when the other program holds the project and the window asked
    // the one question.
    bool isValid() const { return fixture.isValid() && other.holds() && driver.boxes().size() == 1; }
    bool unchanged() const { return folderBytes(fixture.folder()) == files; }
};

#endif // READONLYWINDOW_H
