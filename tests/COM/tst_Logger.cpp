/*
 * Puts a capturing message handler in place, starts the logger over it, and compares what reaches
 * the day's log file with what is passed on to that handler. The cases share one process-wide
 * logger and one application folder, and Qt Test runs them in declaration order, so the case that
 * closes the logger has to stay at the end. Logging over Qt's own handler needs a process where no
 * capture handler was installed. For that, main() doubles as a small second program which one case
 * starts, and whose stderr and log file it then reads.
 */
#include "COM/AppDir.h"
#include "COM/Logger.h"
#include "TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

namespace {
// Guards g_captured: a message handler runs in the thread that logged, and two Writer threads log
// at the same time.
QMutex g_capturedMutex;
QStringList g_captured;

// Stands in for the handler that was installed before the log.
void captureHandler(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    QMutexLocker locker(&g_capturedMutex);
    g_captured.append(msg);
}

// Hands out a copy taken under the lock, so a caller can go through the list while other threads
// still append.
QStringList captured()
{
    QMutexLocker locker(&g_capturedMutex);
    return g_captured;
}

// The date names the folder, not the file, and is taken afresh at each call.
QString todayFile()
{
    return AppDir::filePath(QStringLiteral("log/%1/Logs.txt").arg(QDate::currentDate().toString("yyyy-MM-dd")));
}

// Reads the whole file, including lines of earlier cases, so callers look at its end or remove the
// file first. A file that cannot be opened reads as empty.
QByteArray readLog()
{
    QFile file(todayFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Matches a time such as "09:05:07 042". It checks digits and separators, not ranges.
const QString kStamp = QStringLiteral("\\d\\d:\\d\\d:\\d\\d \\d\\d\\d");

// A child run of this test with Qt's own handler in place, as the program
// starts: the log over it, then a few lines.
const char* const kQtHandlerChild = "--log-over-qt-handler";
// Qt's default message pattern puts a category other than the default one in front of the text,
// here "qov.named: ", which is 11 characters long.
Q_LOGGING_CATEGORY(namedLog, "qov.named")

int logOverQtHandler(const char* appDir)
{
    // Set before the logger exists, so that its file lands in the folder where the parent case
    // looks for it.
    AppDir::setPath(QString::fromLocal8Bit(appDir));
    Logger::getInstance();
    // "line %1" goes in as an argument, so the message is "plain line %1" and the placeholder has
    // to come through unreplaced.
    qDebug("plain %s", "line %1");
    qWarning("a warning");
    qCDebug(namedLog) << "named line";
    return 0;
}

// Logs 400 numbered lines, each padded with 300 copies of its tag, as in "a0 aaa...". The number
// reveals a lost or reordered line, the uniform padding reveals text of the other thread inside a
// line.
class Writer : public QThread
{
public:
    explicit Writer(char tag) : m_tag(tag) {}
    void run() override
    {
        const QByteArray pad(300, m_tag);
        for (int i = 0; i < 400; ++i)
            qDebug("%c%d %s", m_tag, i, pad.constData());
    }

private:
    char m_tag;
};
}

class tst_Logger : public QObject
{
    Q_OBJECT
private slots:
    // The capture handler has to go in before the first getInstance(), because the logger passes
    // its lines on to the handler it finds installed. A failure here makes Qt Test skip the cases.
    void initTestCase()
    {
        QVERIFY(m_appDir.isValid());
        qInstallMessageHandler(captureHandler);
        Logger::getInstance();
    }

    void lineFormat_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("position");
        QTest::newRow("own message") << "loop 3 loaded" << QString() << 0 << "file://:0";
        QTest::newRow("placeholder kept") << "value %1 and %2" << QString() << 0 << "file://:0";
        QTest::newRow("utf-8 text") << QString::fromUtf8("zone \xE5\x8C\xBA\xE5\x9F\x9F") << QString() << 0 << "file://:0";
        QTest::newRow("with position") << "x" << "a.cpp" << 12 << "file://a.cpp:12";
    }

    // time, two blanks, position, two blanks, message, a blank, CR LF
    void lineFormat()
    {
        QFETCH(QString, message);
        QFETCH(QString, file);
        QFETCH(int, line);
        QFETCH(QString, position);
        const QByteArray fileName = file.toUtf8();
        // The "%s" keeps percent signs in the message from being read as a format. QMessageLogger
        // stores just the pointer, so fileName has to live until the call is done.
        QMessageLogger(file.isEmpty() ? nullptr : fileName.constData(), line, nullptr).warning("%s", qPrintable(message));

        // Passing the three texts to one arg() call replaces them in a single pass. Chained calls
        // would also replace the "%1" that the row "value %1 and %2" brings in.
        const QString expected = QStringLiteral("%1  %2  %3 ").arg(kStamp, QRegularExpression::escape(position),
                                                                 QRegularExpression::escape(message));
        const QString log = QString::fromUtf8(readLog());
        QVERIFY2(log.endsWith("\r\n"), qPrintable(log.right(40)));
        // Without cutting off the closing CR LF the last section would be empty.
        const QString last = log.chopped(2).section("\r\n", -1);
        QVERIFY2(QRegularExpression("^" + expected + "$").match(last).hasMatch(), qPrintable(last));
        // The handler installed before gets the same line, not the bare message.
        QCOMPARE(captured().last(), last);
    }

    void linesOfTwoThreadsNeverInterleave()
    {
        // Starting without a file leaves just the lines of the two writers to count, 800 in all.
        QFile::remove(todayFile());
        Writer a('a'), b('b');
        a.start();
        b.start();
        QVERIFY(a.wait(60000));
        QVERIFY(b.wait(60000));

        const QStringList lines = QString::fromUtf8(readLog()).split("\r\n");
        QCOMPARE(lines.last(), QString()); // ends with a complete line
        // The pattern would accept tag a with padding of b, so the loop also compares the padding
        // with the tag.
        const QRegularExpression whole("^" + kStamp + "  file://:0  ([ab])(\\d+) (a{300}|b{300}) $");
        // The number expected next from each thread. The threads may alternate freely, but "a1"
        // before "a0" fails.
        int next[2] = {0, 0};
        for (int i = 0; i < lines.size() - 1; ++i) {
            const QRegularExpressionMatch m = whole.match(lines[i]);
            QVERIFY2(m.hasMatch(), qPrintable(lines[i].left(80)));
            const int who = m.captured(1) == "a" ? 0 : 1;
            QCOMPARE(m.captured(3).at(0), m.captured(1).at(0));
            QCOMPARE(m.captured(2).toInt(), next[who]++); // each thread's lines in its own order
        }
        QCOMPARE(next[0], 400);
        QCOMPARE(next[1], 400);
    }

    // The folder that is exactly 30 days old lies on the boundary and stays; 31 days is the first
    // age removed.
    void clearLog_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QStringList>("removed");
        const QDate today = QDate::currentDate();
        const QString d31 = today.addDays(-31).toString("yyyy-MM-dd");
        const QString d400 = today.addDays(-400).toString("yyyy-MM-dd");
        QTest::newRow("30 days") << 30 << QStringList{d31, d400};
        QTest::newRow("zero keeps all") << 0 << QStringList();
        QTest::newRow("negative keeps all") << -5 << QStringList();
    }

    void clearLog()
    {
        QFETCH(int, days);
        QFETCH(QStringList, removed);
        const QDate today = QDate::currentDate();
        // The last three names are no valid dates: one is a word, one has month 13 and one is 30
        // February. They have to stay whatever the limit.
        const QStringList folders{today.addDays(-400).toString("yyyy-MM-dd"),
                                  today.addDays(-31).toString("yyyy-MM-dd"),
                                  today.addDays(-30).toString("yyyy-MM-dd"),
                                  today.toString("yyyy-MM-dd"),
                                  "notes", "2020-13-01", "2020-02-30"};
        QDir log(AppDir::filePath("log"));
        for (const QString& name : folders) {
            // The subfolder and the file make each folder non-empty, so removing one has to be
            // recursive.
            QVERIFY(log.mkpath(name + "/sub"));
            QFile f(log.filePath(name + "/Logs.txt"));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        Logger::getInstance()->clearLog(days);
        for (const QString& name : folders)
            QCOMPARE(log.exists(name), !removed.contains(name));
    }

    // Debug lines follow Qt's logging rules; warnings still reach the file.
    void debugLinesFollowLoggingRules()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        qDebug("hidden plain line");
        qCDebug(defaultLog) << "hidden category line";
        qWarning("shown warning");
        // Filter rules hold for the whole process, so this one is dropped before later lines are
        // logged with qDebug().
        QLoggingCategory::setFilterRules(QString());
        qCDebug(defaultLog).noquote() << "shown category line";
        const QByteArray log = readLog();
        QVERIFY(!log.contains("hidden"));
        QVERIFY(log.contains("  file://:0  shown warning \r\n"));
        QVERIFY(log.endsWith("  file://:0  shown category line \r\n"));
    }

    // Over Qt's own handler, as in the program: every line reaches stderr and
    // the file once each, with the same text; a named category keeps its
    // name in front on stderr, as Qt's own handler writes it.
    void overQtsHandlerEachLineOnceToStderrAndFile()
    {
        QTemporaryDir app; // the log's own folder stays that of the other cases
        QProcess child;
        const QString errFile = app.filePath("stderr.txt");
        child.setStandardErrorFile(errFile);
        // Starts this same executable again; main() recognises the first argument and takes the
        // second as the application folder.
        child.start(QCoreApplication::applicationFilePath(), {kQtHandlerChild, app.path()});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);

        QFile err(errFile);
        QVERIFY(err.open(QIODevice::ReadOnly));
        const QStringList errLines = QString::fromUtf8(err.readAll()).split('\n');
        QFile log(app.filePath(QStringLiteral("log/%1/Logs.txt").arg(QDate::currentDate().toString("yyyy-MM-dd"))));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList logLines = QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"));

        const QRegularExpression plain('^' + kStamp + "  file://:0  plain line %1 $");
        const QRegularExpression warning('^' + kStamp + "  file://:0  a warning $");
        const QRegularExpression named('^' + kStamp + "  file://:0  named line $");
        // Keeps the lines in the logger's format, so other output on the child's stderr does not
        // upset the count.
        const QStringList ownErr = errLines.filter(QRegularExpression("file://"));
        QCOMPARE(ownErr.size(), 3);
        QVERIFY(ownErr.at(0).contains(plain));
        QVERIFY(ownErr.at(1).contains(warning));
        QVERIFY(ownErr.at(2).startsWith("qov.named: "));
        // Skips the 11 characters of the category prefix; what remains has to equal the line in
        // the file.
        QVERIFY(ownErr.at(2).mid(11).contains(named));
        QCOMPARE(logLines.size(), 4); // three lines, each ending in CR LF
        QCOMPARE(logLines.mid(0, 2), ownErr.mid(0, 2));
        QCOMPARE(logLines.at(2), ownErr.at(2).mid(11));
        QVERIFY(logLines.last().isEmpty());
    }

    // Last: after close() lines only reach the file.
    void closeForgetsPreviousHandler()
    {
        // An unchanged count shows that the captured handler is no longer called, while the file
        // check shows that the logger still receives messages.
        const int before = captured().size();
        Logger::getInstance()->close();
        qDebug("after close");
        QCOMPARE(captured().size(), before);
        QVERIFY(readLog().endsWith("  file://:0  after close \r\n"));
    }

private:
    // A member, so the folder exists as long as the test object and outlasts the cases.
    TempAppDir m_appDir;
};

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Decided before Qt Test sees the arguments, as it would reject an option it does not know.
    if (argc > 2 && qstrcmp(argv[1], kQtHandlerChild) == 0)
        return logOverQtHandler(argv[2]);
    tst_Logger test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_Logger.moc"
