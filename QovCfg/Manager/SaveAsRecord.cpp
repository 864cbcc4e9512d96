/*
 * Writes a text record of a copy's entries and later checks entries on disk against it. write()
 * puts down three header lines, one line per entry and a closing sum; read() checks all of that
 * before it hands out any entry, so a record is taken whole or comes back empty. isUnchanged()
 * compares one entry with its line, and isUnchangedTree() repeats that down a folder. Both sides
 * share the helpers for times, link texts and byte sums, so the strings they compare are formed
 * alike.
 */
#include "SaveAsRecord.h"

#include "COM/ProjectFiles.h"
#include "Manager/FileCopy.h"
#include "Manager/HeldFiles.h"
#include "Manager/SaveAsNames.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
const char* const kRecordHead = "QovCfg Save As copy 1";
// A record holds a line for each entry of the copy: a bound all the same.
const qint64 kRecordLimit = 16 << 20;

// One decimal number, so that a time is a single field: 5 s and 20 ns give 5000000020.
QByteArray nanoseconds(const struct timespec& time)
{
    return QByteArray::number(qint64(time.tv_sec) * 1000000000 + time.tv_nsec);
}

// The text of the link `name` of `at`; empty where it cannot be read.
QByteArray linkText(int at, const char* name)
{
    QByteArray text(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::readlinkat(at, name, text.data(), size_t(text.size()));
        if (got < 0)
            return QByteArray();
        // readlinkat() cuts a long text without an error, so a full buffer may hold only part of
        // it: 256 bytes got in 256 means another try with 512.
        if (got < text.size())
            return text.left(int(got));
        text.resize(text.size() * 2);
    }
}

QByteArray sumOf(const QByteArray& text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
}

// The sum of the bytes of the file `name` of `at`, never followed; empty
// where it cannot be read.
QByteArray bytesSum(int at, const char* name)
{
    QFile file;
    // Never a file whose locks this process holds: closing it would let go of them.
    const int fd = HeldFiles::open(at, name, O_RDONLY | O_NONBLOCK);
    // QFile takes over the descriptor only when open() succeeds; after a failure it must be closed
    // here.
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return QByteArray();
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return hash.addData(&file) ? "sha256:" + hash.result().toHex() : QByteArray();
}
} // namespace

int SaveAsRecord::write(const QString& folder, const QString& target, const QString& source, const QStringList& own,
                        bool renamedTop)
{
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return errno;
    // Percent-encoding turns blanks and line ends in a path into codes such as %20, so read() can
    // split the text at '\n' and ' '. The slash is left as it is.
    QByteArray text = QByteArray(kRecordHead) + "\nfolder " + QFile::encodeName(target).toPercentEncoding("/")
        + "\nsource " + QFile::encodeName(source).toPercentEncoding("/") + '\n';
    for (const QString& relative : own) {
        // The project's databases are never carried: nothing to tell of them.
        if (ProjectFiles::isDatabaseOrSqliteFile(relative))
            continue;
        const QByteArray path = QFile::encodeName(relative);
        const QByteArray named = path.toPercentEncoding("/");
        struct stat info;
        // An entry that cannot be looked at gets no line, and is later taken as unknown, thus not
        // as the copy's own. The same goes for a file or link that cannot be read below.
        if (::fstatat(dir, path.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(info.st_mode)) {
            // A top file renamed into place is known by its bytes.
            const bool renamed = renamedTop && !relative.contains(QLatin1Char('/'));
            // With `renamedTop`, "a.txt" gets "sha256:" and its sum, while "sub/a.txt" keeps its
            // change time, since renaming its parent folder does not touch the file itself.
            const QByteArray changed = renamed ? bytesSum(dir, path.constData()) : nanoseconds(info.st_ctim);
            if (!changed.isEmpty())
                text += "f " + QByteArray::number(qint64(info.st_size)) + ' ' + nanoseconds(info.st_mtim) + ' '
                    + changed + ' ' + QByteArray::number(quint64(info.st_ino)) + ' ' + named + '\n';
        } else if (S_ISLNK(info.st_mode)) {
            const QByteArray link = linkText(dir, path.constData());
            if (!link.isEmpty())
                text += "l " + link.toPercentEncoding() + ' ' + named + '\n';
        } else if (S_ISDIR(info.st_mode)) {
            text += "d " + named + '\n';
        }
    }
    // The sum covers everything up to and including the line end before "sum "; read() has to cut
    // the text at the same place.
    text += "sum " + sumOf(text) + '\n';

    const int error = FileCopy::putWhole(dir, QByteArray(SaveAsNames::Record), text);
    ::close(dir);
    return error;
}

SaveAsRecord SaveAsRecord::read(int fd, const QString& target)
{
    // Stays empty until every line has passed, so each early return below gives a record that
    // knows nothing.
    SaveAsRecord record;
    QFile file;
    const int opened = ::openat(fd, SaveAsNames::Record, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (opened < 0)
        return record;
    // O_NONBLOCK above keeps the open from waiting on a FIFO of that name; only a regular file
    // within the limit goes on.
    if (::fstat(opened, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kRecordLimit
        || !file.open(opened, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened);
        return record;
    }
    // One byte more than the limit is asked for, so a file that grew after fstat() is noticed by
    // its size below.
    const QByteArray text = file.read(kRecordLimit + 1);
    // Its sum, on the last line, over all before it.
    const int last = text.lastIndexOf("\nsum ");
    // The mark "\nsum " is 5 bytes long: the sum starts at last + 5, and the text it covers ends
    // at last + 1, with the line end kept. The '\n' added at the end means nothing may follow the
    // sum.
    if (last < 0 || text.size() > kRecordLimit || text.mid(last + 5) != sumOf(text.left(last + 1)) + '\n')
        return record;
    const QList<QByteArray> lines = text.left(last).split('\n');
    if (lines.size() < 3 || lines.at(0) != kRecordHead
        || lines.at(1) != "folder " + QFile::encodeName(target).toPercentEncoding("/") || !lines.at(2).startsWith("source "))
        return record;
    // Filled apart from `record`: a bad line halfway must not leave the entries before it known.
    QHash<QString, Entry> entries;
    for (int i = 3; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).split(' ');
        Entry entry;
        entry.kind = fields.at(0).size() == 1 ? fields.at(0).at(0) : 0;
        // Fields counted with the kind and the name: "f" has size, two times (or a sum) and inode
        // between them, 6 in all; "l" has the text, 3; "d" nothing more, 2. Any other kind gives 0
        // and refuses the record.
        const int count = entry.kind == 'f' ? 6 : entry.kind == 'l' ? 3 : entry.kind == 'd' ? 2 : 0;
        if (count == 0 || fields.size() != count)
            return record;
        if (entry.kind == 'f') {
            entry.size = fields.at(1);
            entry.modified = fields.at(2);
            entry.changed = fields.at(3);
            entry.inode = fields.at(4);
        } else if (entry.kind == 'l') {
            entry.text = QByteArray::fromPercentEncoding(fields.at(1));
        }
        entries.insert(QFile::decodeName(QByteArray::fromPercentEncoding(fields.last())), entry);
    }
    record.m_entries = entries;
    // Past "source ", 7 bytes.
    record.m_source = QFile::decodeName(QByteArray::fromPercentEncoding(lines.at(2).mid(7)));
    return record;
}

QString SaveAsRecord::sourceOf(const QString& target)
{
    const int fd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return QString();
    const QString source = read(fd, target).m_source;
    ::close(fd);
    return source;
}

bool SaveAsRecord::isUnchanged(const QString& relative, int at, const char* name, const struct stat& info) const
{
    const auto found = m_entries.constFind(relative);
    if (found == m_entries.cend())
        return false;
    const Entry& entry = found.value();
    // The bytes are summed last, only once size, modification time and inode agree, as that reads
    // the whole file. A file that cannot be read gives an empty sum, which never equals a recorded
    // "sha256:" one.
    if (entry.kind == 'f')
        return S_ISREG(info.st_mode) && entry.size == QByteArray::number(qint64(info.st_size))
            && entry.modified == nanoseconds(info.st_mtim) && entry.inode == QByteArray::number(quint64(info.st_ino))
            && (entry.changed.startsWith("sha256:") ? entry.changed == bytesSum(at, name)
                                                    : entry.changed == nanoseconds(info.st_ctim));
    if (entry.kind == 'l')
        return S_ISLNK(info.st_mode) && linkText(at, name) == entry.text;
    return entry.kind == 'd' && S_ISDIR(info.st_mode);
}

bool SaveAsRecord::isUnchangedTree(const QString& relative, int at, const char* name, const struct stat& info) const
{
    // Tested first, so an unknown folder is given up without being opened.
    if (!isUnchanged(relative, at, name, info))
        return false;
    if (!S_ISDIR(info.st_mode))
        return true;
    const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The walk follows what the folder holds now, not the record: an added file has no line and
    // makes the tree changed, while a recorded entry that is gone is not missed. An empty folder
    // counts as unchanged.
    QVector<QByteArray> names;
    bool unchanged = FileCopy::namesIn(fd, names);
    for (int i = 0; unchanged && i < names.size(); ++i) {
        struct stat inner;
        const char* innerName = names.at(i).constData();
        // The path grows with each level ("sub", then "sub/a.txt") to match the record's keys,
        // while the file itself is reached through the folder's descriptor. The first difference
        // ends the walk at every level.
        unchanged = ::fstatat(fd, innerName, &inner, AT_SYMLINK_NOFOLLOW) == 0
            && isUnchangedTree(relative + QLatin1Char('/') + QFile::decodeName(innerName), fd, innerName, inner);
    }
    ::close(fd);
    return unchanged;
}

bool SaveAsRecord::isSame(int at, const char* name, const struct stat& info, int otherAt, const char* otherName,
                          const struct stat& other)
{
    if (S_ISLNK(info.st_mode) && S_ISLNK(other.st_mode)) {
        const QByteArray text = linkText(at, name);
        // Empty means unreadable: two links that both fail to be read must not pass as the same.
        return !text.isEmpty() && text == linkText(otherAt, otherName);
    }
    // Files of different sizes cannot match, so neither is read.
    if (!S_ISREG(info.st_mode) || !S_ISREG(other.st_mode) || info.st_size != other.st_size)
        return false;
    const QByteArray sum = bytesSum(at, name);
    return !sum.isEmpty() && sum == bytesSum(otherAt, otherName);
}
