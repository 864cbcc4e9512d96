#ifndef LOGGER_H
#define LOGGER_H

#include <QDate>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <atomic>

// The process-wide message log. It installs itself as Qt's message handler,
// stamps every message with the time and its source position, passes the line
// on to the handler installed before and appends it to
// <appDir>/log/<yyyy-MM-dd>/Logs.txt (UTF-8, CR LF). The day's file stays
// open; each line goes out in one unbuffered write, so a crash loses nothing
// already logged. Debug lines obey Qt's logging rules (QT_LOGGING_RULES).
// A line is formatted once: when the handler before is Qt's own (which
// would format it again by its message pattern), the line goes to stderr
// from here, as Qt's own would write it.
class Logger : public QObject
{
    Q_OBJECT
public:
    // The instance, made (and the handler installed) on the first call.
    static Logger* getInstance();

    // Removes the day folders older than `days` days; nothing for 0 or less.
    void clearLog(int days);
    // Forgets the previous handler: later lines only reach the file.
    void close();

private:
    Logger();

    static void outputMessage(QtMsgType type, const QMessageLogContext& context, const QString& msg);
    // "hh:mm:ss zzz" of the local time now, and the local date.
    static QString timeStamp(QDate* day);
    static QString formatLine(const QString& stamp, const QMessageLogContext& context, const QString& msg);
    void writeLogger(const QString& line);
    void writeLogger(const QString& line, const QDate& day);
    void writeLogger(const QByteArray& utf8Line, const QDate& day);
    // The file of `day`, opened when the day changed or the file went away.
    bool openDayFile(const QDate& day);

    static Logger* pThis;
    QMutex mutex;
    QString curFileName;
    std::atomic<QtMessageHandler> qDefaultHandler;
    // True while qDefaultHandler is Qt's own handler writing plain lines to
    // stderr; its output is then written here.
    std::atomic<bool> m_bQtStderr{false};
    QString m_strLogDir; // <appDir>/log, fixed when the log is made
    QFile m_file;        // the open day file, guarded by mutex
    QDate m_fileDay;
};

// The category of plain qDebug() lines. Lines written often use
// qCDebug(defaultLog) instead: the same line and rules, but nothing is
// formatted while "default.debug" is switched off.
inline const QLoggingCategory& defaultLog()
{
    return *QLoggingCategory::defaultCategory();
}

#endif // LOGGER_H
