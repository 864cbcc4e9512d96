#include "SaveAsRecord.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char* const kRecord = ".QovCfg.saving";
const char* const kCopySuffix = ".saving";
const QByteArray kHeader = QByteArrayLiteral("QovCfg Save As ");
// A record names the few files of a project; anything larger is not one.
const qint64 kMaxRecord = 64 * 1024;

QString tr(const char* text)
{
    return QCoreApplication::translate("SaveAsRecord", text);
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString copyName(const QString& file, const QString& token)
{
    return token.isEmpty() ? file + QLatin1String(kCopySuffix)
                           : file + QLatin1Char('.') + token + QLatin1String(kCopySuffix);
}

bool isLinkOrMissing(const QString& path, bool* missing = nullptr)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        if (missing)
            *missing = true;
        return true;
    }
    if (missing)
        *missing = false;
    return !S_ISREG(info.st_mode);
}

// True when `relative` names a file whose real place is `base`/`relative`:
// a plain relative name whose folders are real folders inside `base`.
bool staysInside(const QString& base, const QString& relative)
{
    if (relative.isEmpty() || relative.contains(QChar(0)) || QDir::isAbsolutePath(relative)
        || QDir::cleanPath(relative) != relative || relative == QLatin1String("..")
        || relative.startsWith(QLatin1String("../")))
        return false;
    const int slash = relative.lastIndexOf(QLatin1Char('/'));
    const QString dir = slash < 0 ? base : base + QLatin1Char('/') + relative.left(slash);
    // The canonical path resolves every link: a folder reached through one
    // is somewhere else than its name says.
    return QFileInfo(dir).canonicalFilePath() == dir;
}
} // namespace

QString SaveAsRecord::fileName()
{
    return QLatin1String(kRecord);
}

bool SaveAsRecord::isWorkName(const QString& name)
{
    return name.endsWith(QLatin1String(kCopySuffix)) || name.startsWith(QLatin1String(kRecord));
}

bool SaveAsRecord::isPending(const QString& folder)
{
    struct stat info;
    return ::lstat(QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(kRecord)).constData(), &info) == 0;
}

SaveAsRecord::SaveAsRecord(const QString& folder)
    : m_folder(folder),
      m_token(QString::number(QRandomGenerator::system()->generate64(), 16))
{
}

QString SaveAsRecord::copyOf(const QString& relative) const
{
    return copyName(m_folder + QLatin1Char('/') + relative, m_token);
}

bool SaveAsRecord::write(const QStringList& relatives, QString* why)
{
    QByteArray text = kHeader + m_token.toLatin1() + '\n';
    for (const QString& relative : relatives)
        text += QFile::encodeName(relative) + '\n';
    // Whole or not at all: written beside its place, on disk, then renamed.
    const QByteArray path = QFile::encodeName(m_folder + QLatin1Char('/') + QLatin1String(kRecord));
    const QByteArray building = path + '.' + m_token.toLatin1();
    const int fd = ::open(building.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        *why = errnoText(errno);
        return false;
    }
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size()) && ::fsync(fd) == 0;
    const int error = errno;
    if (::close(fd) == 0 && written && ::rename(building.constData(), path.constData()) == 0)
        return true;
    *why = errnoText(written ? errno : error);
    ::unlink(building.constData());
    return false;
}

bool SaveAsRecord::remove()
{
    return QFile::remove(m_folder + QLatin1Char('/') + QLatin1String(kRecord));
}

SaveAsRecord::Outcome SaveAsRecord::complete(const QString& folder)
{
    Outcome outcome;
    const QString path = folder + QLatin1Char('/') + QLatin1String(kRecord);
    const QString shown = QDir::toNativeSeparators(folder);
    bool missing = false;
    const bool notFile = isLinkOrMissing(path, &missing);
    if (missing) {
        removeStrays(folder);
        return outcome;
    }
    auto damaged = [&](const QString& why) {
        outcome.refused = true;
        outcome.text = tr("A Save As into %1 was cut off, and its record %2 is damaged (%3): nothing of it was put "
                          "in place. The folder is not written until the record is removed")
                           .arg(shown, QDir::toNativeSeparators(path), why);
        qWarning().noquote() << outcome.text;
        return outcome;
    };
    if (notFile)
        return damaged(tr("it is not a regular file"));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return damaged(errnoText(errno));
    struct stat info;
    QByteArray text;
    if (::fstat(fd, &info) != 0 || info.st_size > kMaxRecord) {
        ::close(fd);
        return damaged(tr("%1 bytes; a record names a few files").arg(qint64(info.st_size)));
    }
    text.resize(int(info.st_size));
    const ssize_t read = ::pread(fd, text.data(), size_t(text.size()), 0);
    ::close(fd);
    if (read != ssize_t(text.size()))
        return damaged(tr("it cannot be read whole"));

    QList<QByteArray> lines = text.split('\n');
    QString token;
    if (!lines.isEmpty() && lines.first().startsWith(kHeader))
        token = QString::fromLatin1(lines.takeFirst().mid(kHeader.size()));
    // An older program's record names its copies without a token.
    const QString base = QFileInfo(folder).canonicalFilePath();
    QStringList names;
    for (const QByteArray& line : qAsConst(lines)) {
        if (line.isEmpty())
            continue;
        const QString name = QFile::decodeName(line);
        if (line.contains('\0') || base.isEmpty() || !staysInside(base, name))
            return damaged(tr("it names %1, which is no file of the folder").arg(QString::fromUtf8(line.left(200))));
        names << name;
    }
    for (const QString& name : qAsConst(names)) {
        const QString file = base + QLatin1Char('/') + name;
        const QString copy = copyName(file, token);
        bool gone = false;
        // A copy already put in place is done.
        if (isLinkOrMissing(copy, &gone))
            continue;
        if (::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file).constData()) != 0) {
            outcome.refused = true;
            outcome.text = tr("A Save As into %1 was cut off, and its copy %2 cannot be put in place: %3")
                               .arg(shown, QDir::toNativeSeparators(copy), errnoText(errno));
            qWarning().noquote() << outcome.text;
            return outcome;
        }
        ++outcome.placed;
    }
    QFile::remove(path);
    removeStrays(folder);
    if (outcome.placed > 0)
        outcome.text = tr("A Save As into %1 was cut off; it is completed now (%2 file(s) put in place).")
                           .arg(shown)
                           .arg(outcome.placed);
    return outcome;
}

void SaveAsRecord::removeStrays(const QString& folder)
{
    // Links are not followed: only the folder's own files are removed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QFileInfo info = it.fileInfo();
        if (isWorkName(info.fileName()) && info.fileName() != QLatin1String(kRecord) && !info.isSymLink()
            && QFile::remove(file))
            qDebug() << "removed a copy a cut-off Save As left" << file;
    }
}

bool SaveAsRecord::copyFile(const QString& from, const QString& to, QString* why)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *why = errnoText(errno);
        return false;
    }
    const QByteArray target = QFile::encodeName(to);
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0) {
        *why = errnoText(errno);
        ::close(in);
        return false;
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        for (ssize_t done = 0; done < got && !error;) {
            const ssize_t put = ::write(out, buffer.constData() + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                error = put < 0 ? errno : EIO;
            else
                done += put;
        }
        if (error)
            break;
    }
    if (!error && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && !error)
        error = errno;
    ::close(in);
    if (error) {
        *why = errnoText(error);
        ::unlink(target.constData());
        return false;
    }
    return true;
}
