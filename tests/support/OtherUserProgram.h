#ifndef OTHERUSERPROGRAM_H
#define OTHERUSERPROGRAM_H

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A program of the build, run as another user from where that user can
// reach it. The build may sit in a folder no other user may enter (a
// checkout in root's home, a private temporary folder): the program, the
// program's library and the files the build lays out in <build>/bin are
// copied into a temporary folder every user may enter and read, and the
// program runs from there with its library and templates found there.
class OtherUserProgram
{
public:
    explicit OtherUserProgram(const QString& program);
    ~OtherUserProgram();

    // Why the program cannot be run as another user here (not root, no
    // setpriv, a folder the other user cannot enter); empty when it can.
    QString why() const { return m_why; }
    QString path() const { return m_program; }

    // setpriv's arguments that run the copy as `uid` (group `uid`; in the
    // supplementary groups `groups`, "4250,4251", or none).
    QStringList asUser(int uid, const QStringList& arguments = QStringList(), const QString& groups = QString()) const;
    // `base` (the system's when empty) with what the copy needs: its
    // library and templates found beside it, nothing of the build's folder.
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment()) const;
    // Starts the copy as `uid` in `process`, with `process`'s environment
    // (the system's when it has none) made fit by environment().
    void start(QProcess& process, int uid, const QStringList& arguments = QStringList(),
               const QString& groups = QString()) const;

    // The first folder of `path`'s that a user other than its owner and
    // group cannot enter; empty when every one can be entered.
    static QString closedFolderOf(const QString& path);

private:
    bool copy(const QString& program);
    QString probe() const;

    std::unique_ptr<QTemporaryDir> m_place;
    QString m_program;
    QString m_bin;
    QString m_why;
};

#endif // OTHERUSERPROGRAM_H
