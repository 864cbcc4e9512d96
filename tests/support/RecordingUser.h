#ifndef RECORDINGUSER_H
#define RECORDINGUSER_H

#include "Manager/ProjectSession.h"

#include <QString>
#include <QStringList>

// The window's side of a ProjectSession, answered as a test says and
// recorded: every box and question as a line of `told`, each wait once.
class RecordingUser : public ProjectSession::User
{
public:
    bool readOnly = true;  // "Open Read-Only"
    bool writeHere = true; // "Write Here"
    bool replace = false;  // "Replace" another project
    bool remove = false;   // "Remove" what a cut-off left
    QStringList told;      // "title: text" of every box
    int shown = 0;         // projects shown

    bool askOpenReadOnly(const QString& title, const QString& text) override
    {
        told << title + ": " + text;
        return readOnly;
    }
    bool askWriteHere(const QString& text) override
    {
        told << "Project released: " + text;
        return writeHere;
    }
    bool askReplaceProject(const QString& text) override
    {
        told << "Replace? " + text;
        return replace;
    }
    bool askRemove(const QString& title, const QString& text) override
    {
        told << "Remove? " + title + ": " + text;
        return remove;
    }
    void tell(const QString& title, const QString& text, bool) override { told << title + ": " + text; }
    // A wait is said again while it stands: one line for it.
    bool showWait(const QString& text) override
    {
        if (told.value(told.size() - 1) != "Wait: " + text)
            told << "Wait: " + text;
        return true;
    }
    void endWait() override {}
    bool isBusy() override { return false; }
    void leaveProject() override {}
    void showProject() override { ++shown; }
    void showAccess() override {}

    // One box was said, and it is the Save As's "saved".
    bool savedOnly() const
    {
        return told.size() == 1 && told.first().startsWith("Save as project: The project was saved");
    }
};

// `prjFile` opened in `session`, then saved as `target`: `user` holds only
// what the Save As said. False when the project did not open.
inline bool openThenSaveAs(ProjectSession& session, RecordingUser& user, const QString& prjFile, const QString& target)
{
    if (!session.openProject(prjFile))
        return false;
    user.told.clear();
    session.saveAs(target);
    return true;
}

#endif // RECORDINGUSER_H
