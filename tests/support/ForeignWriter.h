#ifndef FOREIGNWRITER_H
#define FOREIGNWRITER_H

// Another program's SQLite database beside a project, written by a real
// second process (python3's sqlite3): what a Save As over the folder meets.

#include "HelperProcess.h"
#include "SaveAsSteps.h"

#include <QDebug>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QtTest>

// python3, to write from a second program; empty when there is none.
inline QString python3()
{
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// The journal modes such a database may be in, as a test's data ("mode").
inline void addJournalModes()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("rollback journal") << "delete";
    QTest::newRow("WAL") << "wal";
}

// `dbFile` made as that program's: in journal `mode` (SQLite's own when
// empty), its table t holding the rows 1 to `rows`.
inline bool makeLedger(const QString& dbFile, const QString& mode, int rows)
{
    return (mode.isEmpty() || execIn(dbFile, "pragma journal_mode = " + mode)) && execIn(dbFile, "create table t (x)")
        && (rows == 0
            || execIn(dbFile, QString("with recursive c(i) as (select 1 union all select i + 1 from c where i < %1) "
                                      "insert into t select i from c")
                                  .arg(rows)));
}

// The next line `writer` says is `line`; what it said instead is shown.
// What it said after it stays to be read (a writer may say two lines at
// once).
inline bool saidFirst(QProcess& writer, const QByteArray& line)
{
    while (!writer.canReadLine() && writer.waitForReadyRead(10000)) {
    }
    const QByteArray said = writer.readLine();
    if (said == line)
        return true;
    qWarning().noquote() << "writer:" << said << writer.readAllStandardError();
    return false;
}

// When a writer's transaction commits: `delayMs` after a line on its input,
// or `delayMs` after it began. On its own, it then stays (its connection
// open) until its input gives a line or closes.
enum class Commit { WhenTold, OnItsOwn };

// `writer` started inside a write transaction on `dbFile`, `value` inserted
// into t: true once it said "inside". It says "committed" once it committed.
inline bool startTransaction(QProcess& writer, const QString& dbFile, int value, Commit when, int delayMs = 0)
{
    writer.start(python3(), {"-c",
                             "import sqlite3, sys, time\n"
                             "told = sys.argv[3] == 'told'\n"
                             "db = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                             "db.execute('begin immediate')\n"
                             "db.execute('insert into t values (?)', (int(sys.argv[2]),))\n"
                             "print('inside', flush=True)\n"
                             "if told:\n"
                             "    sys.stdin.readline()\n"
                             "time.sleep(float(sys.argv[4]) / 1000)\n"
                             "db.execute('commit')\n"
                             "print('committed', flush=True)\n"
                             "if not told:\n"
                             "    sys.stdin.readline()\n",
                             dbFile, QString::number(value), when == Commit::WhenTold ? "told" : "own",
                             QString::number(delayMs)});
    return saidFirst(writer, "inside\n");
}

// `writer` started committing a row (1000, 1001, ...) into t of `dbFile`
// every few milliseconds, opening the database anew for each commit (as the
// sqlite3 shell does), until `stopFile` exists. It says "started" once its
// first connection is open (SQLite has then made the database's path whole
// from its working folder), then "writing" once the first is committed, and
// ends saying "commits <count>"; a commit that fails ends it with 1, saying
// why.
inline void startCommitting(QProcess& writer, const QString& dbFile, const QString& stopFile)
{
    writer.start(python3(), {"-c",
                             "import os, sqlite3, sys, time\n"
                             "n = 0\n"
                             "while not os.path.exists(sys.argv[2]):\n"
                             "    db = sqlite3.connect(sys.argv[1], timeout=20, isolation_level=None)\n"
                             "    if n == 0:\n"
                             "        print('started', flush=True)\n"
                             "    try:\n"
                             "        db.execute('insert into t values (?)', (1000 + n,))\n"
                             "    except Exception as e:\n"
                             "        print('failed after', n, 'commits:', e, flush=True)\n"
                             "        sys.exit(1)\n"
                             "    finally:\n"
                             "        db.close()\n"
                             "    n += 1\n"
                             "    time.sleep(0.003)\n"
                             "    if n == 1:\n"
                             "        print('writing', flush=True)\n"
                             "print('commits', n, flush=True)\n",
                             dbFile, stopFile});
}

// startCommitting: true once the first is committed.
inline bool startCommitsPerOpen(QProcess& writer, const QString& dbFile, const QString& stopFile)
{
    startCommitting(writer, dbFile, stopFile);
    return saidFirst(writer, "started\n") && saidFirst(writer, "writing\n");
}

// One write of another program into `dbFile` that does not wait for a lock
// (no busy timeout): "written", or "locked" when a lock kept it out.
inline QByteArray writeNow(const QString& dbFile, int value)
{
    QProcess writer;
    writer.start(python3(), {"-c",
                             "import sqlite3, sys\n"
                             "db = sqlite3.connect(sys.argv[1], timeout=0, isolation_level=None)\n"
                             "try:\n"
                             "    db.execute('begin immediate')\n"
                             "    db.execute('insert into t values (?)', (int(sys.argv[2]),))\n"
                             "    db.execute('commit')\n"
                             "    print('written')\n"
                             "except sqlite3.OperationalError as e:\n"
                             "    print('locked' if 'locked' in str(e) else 'failed: ' + str(e))\n",
                             dbFile, QString::number(value)});
    if (!writer.waitForFinished(10000))
        return "no answer";
    return writer.readAllStandardOutput().trimmed();
}

// What SQLite says of the integrity of `dbFile`: "ok" when whole.
inline QString integrityOf(const QString& dbFile)
{
    QString said;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "integrity");
        db.setDatabaseName(dbFile);
        QSqlQuery query(db);
        if (db.open() && query.exec("pragma integrity_check") && query.next())
            said = query.value(0).toString();
    }
    QSqlDatabase::removeDatabase("integrity");
    return said;
}

// `writer` started committing as startCommitting does, with `folder` as
// its working folder and the database named relative to it (as a script or
// the sqlite3 shell run there names it); true once its first connection is
// open, not waiting for a first commit (a lock may keep it out for now).
inline bool startCommitsPerOpenIn(QProcess& writer, const QString& folder, const QString& relative,
                                  const QString& stopFile)
{
    writer.setWorkingDirectory(folder);
    startCommitting(writer, relative, stopFile);
    return saidFirst(writer, "started\n");
}

// The count of commits a writer of startCommitsPerOpen(In) said it made
// once `stopFile` stopped it; -1 where it failed.
inline int commitsOf(QProcess& writer, const QString& stopFile)
{
    QFile(stopFile).open(QIODevice::WriteOnly);
    if (!writer.waitForFinished(30000))
        return -1;
    const QByteArray said = writer.readAllStandardOutput().trimmed();
    const int at = said.lastIndexOf("commits ");
    if (writer.exitCode() != 0 || at < 0) {
        qWarning().noquote() << "writer:" << said;
        return -1;
    }
    return said.mid(at + 8).toInt();
}

#endif // FOREIGNWRITER_H
