#include "Logger.h"

#include "AppDir.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTextStream>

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
        logger->qDefaultHandler = qInstallMessageHandler(&Logger::outputMessage);
    }
    return pThis;
}

void Logger::close()
{
    qDefaultHandler = nullptr;
}

QString Logger::formatLine(const QDateTime& when, const QMessageLogContext& context, const QString& msg)
{
    const QString file = context.file ? QString::fromUtf8(context.file) : QString();
    const QString position = QStringLiteral("file://%1:%2").arg(file, QString::number(context.line));
    // One multi-argument arg(): a "%1" inside the message stays as it is.
    return QStringLiteral("%1  %2  %3 ").arg(when.toString(QStringLiteral("hh:mm:ss zzz")), position, msg);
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
    const QDateTime now = QDateTime::currentDateTime();
    const QString line = formatLine(now, context, msg);
    if (previous)
        previous(type, context, line);
    self->writeLogger(line, now.date());
    t_inHandler = false;
}

void Logger::writeLogger(const QString& line)
{
    writeLogger(line, QDate::currentDate());
}

void Logger::writeLogger(const QString& line, const QDate& day)
{
    QMutexLocker locker(&mutex);
    const QString folder = m_strLogDir + QLatin1Char('/') + day.toString(QLatin1String(kDayFormat));
    QDir dir(folder);
    if (!dir.exists() && !dir.mkpath(QStringLiteral(".")))
        return; // reporting would itself produce a message
    QFile file(dir.filePath(QStringLiteral("Logs.txt")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << line << "\r\n";
    out.flush();
    file.close();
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
