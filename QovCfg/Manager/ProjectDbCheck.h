#ifndef PROJECTDBCHECK_H
#define PROJECTDBCHECK_H

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <future>
#include <thread>

// Tells whether a file is a sound project database before the program opens
// it: a damaged or foreign file must be refused, not opened as an empty
// project and then written into. The file is only read.
class ProjectDbCheck
{
public:
    // The user_version of the project database template.
    static constexpr int Version = 1;

    // True when `file` passes SQLite's quick check, carries the template's
    // user_version and holds every table the managers use. Otherwise false,
    // with the reason in `why` and in the message log.
    static bool isUsable(const QString& file, QString* why = nullptr);

    // The reason an open, readable file is no sound project database; empty
    // when it is one.
    static QString problemOfOpen(QSqlDatabase db);

    // A writer cut off inside a commit leaves its journal beside the file;
    // only a connection that may write the file lets SQLite roll it back.
    // Opens `file` so once and reads, where a journal is there (else it does
    // nothing). A file that is no database stays as it is. Run only while
    // the folder's lock is held.
    static void recover(const QString& file);
    // True when a journal is beside `file`.
    static bool hasJournal(const QString& file);
    // A file another tool left in WAL mode is put back into rollback-journal
    // mode, which the program's commits over its two files rely on (SQLite
    // commits attached WAL files one by one). Run only while the folder's
    // lock is held; a link is left as it is.
    static void useRollbackJournal(const QString& file);
    // What keeps SQLite from reading any database `file` whole (the open's
    // error, or the damage its quick check finds); empty when it reads it.
    // `encoding` gets the file's text encoding.
    static QString damage(const QString& file, QString* encoding = nullptr);

private:
    ProjectDbCheck() = delete;
    static QString problemOf(const QString& file);
};

// The same check made beside the open, off the way to the first paint: a
// thread of its own takes a read lock on the file before the project's
// connection opens it and keeps it until the check passed. While a reader
// holds the lock SQLite lets no connection write into the file, so a damaged
// file is still refused before anything is written into it: its lock is kept
// until the guard goes, which is after the project's connection closed.
class ProjectDbGuard : public QObject
{
    Q_OBJECT
public:
    explicit ProjectDbGuard(QObject* parent = nullptr);
    // Waits for the check to end and lets go of the file.
    ~ProjectDbGuard() override;

    // Starts checking `file` and returns once the read lock is held. False,
    // with the reason in `why` and in the message log, when the file cannot
    // even be read: nothing goes on then. Once per guard.
    bool start(const QString& file, QString* why = nullptr);
    // The file of the check started.
    QString file() const { return m_file; }

signals:
    // The check's end, delivered to the guard's thread: `sound`, or the
    // reason the file is refused (its lock is held until the guard goes).
    void sigChecked(bool sound, const QString& why);

private:
    void run(const QString& file, std::promise<QString>* locked);

    QString m_file;
    std::thread m_thread;
    std::promise<void> m_release;
};

#endif // PROJECTDBCHECK_H
