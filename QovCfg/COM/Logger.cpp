#include "Logger.h"

#include "AppDir.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTextCodec>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

Logger* Logger::pThis = nullptr;

namespace {
// True while this thread is inside the handler: a message raised by the
// previous handler or by the file write must not come back into the log.
thread_local bool t_inHandler = false;

const char* const kDayFormat = "yyyy-MM-dd";
}

Logger::Logger() : QObject(nullptr), qDefaultHandler(nullptr), m_strLogDir(AppDir::filePath(QStringLiteral("log")))
{
}

Logger* Logger::getInstance()
{
    static QMutex s_createMutex;
    QMutexLocker locker(&s_createMutex);
    if (!pThis) {
        Logger* logger = new Logger;
        pThis = logger;
        // Installing none puts Qt's own handler back and tells which it is.
        const QtMessageHandler before = qInstallMessageHandler(nullptr);
        const QtMessageHandler qtOwn = qInstallMessageHandler(&Logger::outputMessage);
        logger->qDefaultHandler = before;
        // Qt's own writes the line plus a newline to stderr, unless a message
        // pattern asks for more.
        logger->m_bQtStderr = before == qtOwn && qEnvironmentVariableIsEmpty("QT_MESSAGE_PATTERN")
            && QTextCodec::codecForLocale()->mibEnum() == 106; // UTF-8
    }
    return pThis;
}

void Logger::close()
{
    m_bQtStderr = false;
    qDefaultHandler = nullptr;
}

namespace {
// The local time of the current second, per thread: the conversion to local
// time looks the time zone up every time, which would cost more than the
// rest of a line. Zone offsets change on whole seconds only.
struct SecondStamp {
    qint64 second = -1;
    QString text; // "hh:mm:ss "
    QDate day;
};
thread_local SecondStamp t_second;
}

QString Logger::timeStamp(QDate* day)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = now / 1000;
    if (second != t_second.second) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(second * 1000);
        t_second.text = local.toString(QStringLiteral("hh:mm:ss "));
        t_second.day = local.date();
        t_second.second = second;
    }
    *day = t_second.day;
    return t_second.text + QStringLiteral("%1").arg(now % 1000, 3, 10, QLatin1Char('0'));
}

QString Logger::formatLine(const QString& stamp, const QMessageLogContext& context, const QString& msg)
{
    const QString file = context.file ? QString::fromUtf8(context.file) : QString();
    const QString position = QStringLiteral("file://%1:%2").arg(file, QString::number(context.line));
    // One multi-argument arg(): a "%1" inside the message stays as it is.
    return QStringLiteral("%1  %2  %3 ").arg(stamp, position, msg);
}

void Logger::outputMessage(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    Logger* self = pThis;
    const QtMessageHandler previous = self ? self->qDefaultHandler.load() : nullptr;
    if (t_inHandler || !self) {
        if (previous)
            previous(type, context, msg);
        return;
    }
    t_inHandler = true;
    QDate day;
    const QString line = formatLine(timeStamp(&day), context, msg);
    // Qt's own puts a category other than "default" before the line.
    const bool plain = !context.category || qstrcmp(context.category, "default") == 0;
    if (self->m_bQtStderr && previous && plain) {
        // Encoded once for both: stderr gets the line and "\n" as Qt's own
        // handler writes it, the file the line and "\r\n".
        QByteArray bytes = line.toUtf8();
        bytes += '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
        bytes.insert(bytes.size() - 1, '\r');
        self->writeLogger(bytes, day);
    } else {
        if (previous)
            previous(type, context, line);
        self->writeLogger(line, day);
    }
    t_inHandler = false;
}

void Logger::writeLogger(const QString& line)
{
    writeLogger(line, QDate::currentDate());
}

namespace {
// True when the open file was removed (by hand or with its day folder): its
// lines would go nowhere.
bool removedWhileOpen(const QFile& file)
{
#ifdef Q_OS_UNIX
    struct stat st;
    return ::fstat(file.handle(), &st) != 0 || st.st_nlink == 0;
#else
    return !file.exists();
#endif
}
}

bool Logger::openDayFile(const QDate& day)
{
    if (m_file.isOpen() && day == m_fileDay && !removedWhileOpen(m_file))
        return true;
    m_file.close();
    const QString folder = m_strLogDir + QLatin1Char('/') + day.toString(QLatin1String(kDayFormat));
    QDir dir(folder);
    if (!dir.exists() && !dir.mkpath(QStringLiteral(".")))
        return false;
    m_file.setFileName(dir.filePath(QStringLiteral("Logs.txt")));
    // Unbuffered: every write reaches the file at once.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    m_fileDay = day;
    return true;
}

void Logger::writeLogger(const QString& line, const QDate& day)
{
    writeLogger((line + QLatin1String("\r\n")).toUtf8(), day);
}

void Logger::writeLogger(const QByteArray& bytes, const QDate& day)
{
    QMutexLocker locker(&mutex);
    if (!openDayFile(day))
        return; // reporting would itself produce a message
    // One write for the whole line.
    if (m_file.write(bytes) != bytes.size())
        m_file.close(); // try afresh with the next line
}

void Logger::clearLog(int days)
{
    if (days <= 0)
        return;
    const QDateTime cutOff = QDateTime::currentDateTime().addDays(-days);
    const QFileInfoList folders = QDir(m_strLogDir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& folder : folders) {
        const QDate day = QDate::fromString(folder.fileName(), QLatin1String(kDayFormat));
        if (!day.isValid())
            continue; // only day folders are ever removed
        if (QDateTime(day, QTime(0, 0)).daysTo(cutOff) > 0)
            QDir(folder.absoluteFilePath()).removeRecursively();
    }
}
