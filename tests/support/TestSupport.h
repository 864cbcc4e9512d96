#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A temporary program directory filled with the files the build lays out in
// <build>/bin (templates, ini files, devico/, csvconfig/ ...), and made the
// program directory for as long as it lives.
class TempAppDir
{
public:
    TempAppDir();
    ~TempAppDir();

    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& relative) const { return m_dir.filePath(relative); }

    // The folder the build laid out (<build>/bin), from QOV_APP_TEMPLATE_DIR.
    static QString templateDir();

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

// Copies a folder tree, without the entries named in `leaveOut` (paths
// relative to `from`, with all they hold); false when any file fails.
bool copyTree(const QString& from, const QString& to, const QStringList& leaveOut = QStringList());

// Copies the program directory the build laid out into `to` as a fresh
// build leaves it: without what a run of the program adds there (its logs,
// projects, the last project's record, the simulator's data); `Projects/`
// is there and empty. A test that starts the program from such a copy
// finds only what its own program wrote.
bool copyAppTemplate(const QString& to);

#endif // TESTSUPPORT_H
