/*
 * Copies a program with its library, templates and leak suppressions into a temporary folder
 * opened to everyone, so that setpriv can start it under another uid. The constructor does all the
 * preparation and stops at the first obstacle, leaving the reason in m_why. After that, start()
 * joins two halves: asUser() builds the command line, and environment() points library, template
 * and suppression paths into the copy. The folder is removed with the object.
 */
#include "OtherUserProgram.h"
#include "BuildPaths.h"

#include "OtherUsers.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A user the probe runs as: no file of the build or of the copy is its own.
const int kProbeUser = 4242;

bool setMode(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Every folder of the copy may be entered, every file read, whatever the
// umask the build or this test ran under.
bool openToEveryone(const QString& root)
{
    // QTemporaryDir makes its folder for the owner alone (0700), and the iterator below does not
    // return the root itself.
    if (!setMode(root, 0755))
        return false;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // Execute permission is kept where there is some: a program at 0700 becomes 0755, a text
        // file at 0600 becomes 0644.
        const mode_t mode = info.isDir() || info.isExecutable() ? 0755 : 0644;
        if (!setMode(path, mode))
            return false;
    }
    return true;
}

bool copyFile(const QString& from, const QString& to)
{
    // QFile::copy() refuses to overwrite an existing file.
    QFile::remove(to);
    return QFile::copy(from, to);
}

// The LSan suppressions file named in LSAN_OPTIONS, when there is one.
QString suppressionsOf(const QString& options)
{
    for (const QString& option : options.split(QLatin1Char(':'))) {
        // "a=1:suppressions=/x/l.supp:b=2" gives "/x/l.supp"; the first match wins.
        if (option.startsWith(QLatin1String("suppressions=")))
            return option.mid(int(qstrlen("suppressions=")));
    }
    return QString();
}

} // namespace

OtherUserProgram::OtherUserProgram(const QString& program)
{
    if (::geteuid() != 0) {
        m_why = QStringLiteral("the test does not run as root, so it cannot run programs as other users");
        return;
    }
    QString base = QDir::tempPath();
    // With a temporary path of /root/tmp and /root at 0700, the copy goes to /tmp instead. When
    // both are closed, base stays and the message names its closed folder.
    if (!closedFolderOf(base).isEmpty() && closedFolderOf(QStringLiteral("/tmp")).isEmpty())
        base = QStringLiteral("/tmp");
    const QString closed = closedFolderOf(base);
    if (!closed.isEmpty()) {
        m_why = QString("another user cannot enter the folder %1, where a copy of %2 would have to run")
                    .arg(closed, QFileInfo(program).fileName());
        return;
    }
    m_place = std::make_unique<QTemporaryDir>(base + QStringLiteral("/qov-otheruser-XXXXXX"));
    if (!m_place->isValid() || !copy(program)) {
        m_why = QString("%1 could not be copied into %2 for another user").arg(program, base);
        return;
    }
    m_why = probe();
}

OtherUserProgram::~OtherUserProgram() = default;

bool OtherUserProgram::copy(const QString& program)
{
    m_bin = m_place->filePath(QStringLiteral("bin"));
    m_program = m_bin + QLatin1Char('/') + QFileInfo(program).fileName();
    const QString library = BuildPaths::coreLibrary();
    if (!copyAppTemplate(m_bin) || !copyFile(program, m_program)
        || !copyFile(library, m_bin + QLatin1Char('/') + QFileInfo(library).fileName()))
        return false;
    const QString suppressions = suppressionsOf(qEnvironmentVariable("LSAN_OPTIONS"));
    if (!suppressions.isEmpty() && !copyFile(suppressions, m_place->filePath(QStringLiteral("lsan.supp"))))
        return false;
    // Comes last because it only reaches what is already in the folder; a file added later would
    // keep its own mode.
    return openToEveryone(m_place->path());
}

// The copy's program as another user, only as far as the loader: it finds
// and maps every library, and stops before the program's own code runs.
QString OtherUserProgram::probe() const
{
    QProcess loader;
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    loader.setProcessEnvironment(env);
    loader.setProcessChannelMode(QProcess::MergedChannels);
    loader.start(QStringLiteral("setpriv"), asUser(kProbeUser));
    const bool ended = loader.waitForFinished(10000);
    const QString said = QString::fromLocal8Bit(loader.readAll());
    // A loader that lists libraries can report one as "not found" and still exit with 0, so the
    // text is searched as well as the exit code.
    if (!ended || loader.exitStatus() != QProcess::NormalExit || loader.exitCode() != 0 || said.contains("not found"))
        return QString("setpriv cannot run %1 as another user here: %2 %3")
            .arg(m_program, loader.errorString(), said.trimmed());
    return QString();
}

QStringList OtherUserProgram::asUser(int uid, const QStringList& arguments, const QString& groups) const
{
    QStringList setpriv = ::asUser(uid, m_program) + arguments;
    // Swapped in place, so the option stays ahead of the program: 4242 with "4250,4251" gives
    // --reuid=4242 --regid=4242 --groups=4250,4251, then the program and its arguments.
    if (!groups.isEmpty())
        setpriv.replace(setpriv.indexOf(QStringLiteral("--clear-groups")), QStringLiteral("--groups=") + groups);
    return setpriv;
}

QProcessEnvironment OtherUserProgram::environment(QProcessEnvironment base) const
{
    if (base.isEmpty())
        base = QProcessEnvironment::systemEnvironment();
    const QString libraries = base.value(QStringLiteral("LD_LIBRARY_PATH"));
    // m_bin goes first so that the copied library wins over one in the inherited path. An empty
    // value gets no colon, since the loader reads an empty entry as the current folder.
    base.insert(QStringLiteral("LD_LIBRARY_PATH"), libraries.isEmpty() ? m_bin : m_bin + QLatin1Char(':') + libraries);
    base.insert(QStringLiteral("QOV_APP_TEMPLATE_DIR"), m_bin);
    // Only the keyed driver lives there, which no second user's program loads.
    base.remove(QStringLiteral("QT_PLUGIN_PATH"));
    const QString options = base.value(QStringLiteral("LSAN_OPTIONS"));
    const QString suppressions = suppressionsOf(options);
    // m_place is null when the constructor stopped before making the folder.
    if (!suppressions.isEmpty() && m_place) {
        QString moved = options;
        moved.replace(QStringLiteral("suppressions=") + suppressions,
                      QStringLiteral("suppressions=") + m_place->filePath(QStringLiteral("lsan.supp")));
        base.insert(QStringLiteral("LSAN_OPTIONS"), moved);
    }
    return base;
}

void OtherUserProgram::start(QProcess& process, int uid, const QStringList& arguments, const QString& groups) const
{
    process.setProcessEnvironment(environment(process.processEnvironment()));
    process.start(QStringLiteral("setpriv"), asUser(uid, arguments, groups));
}

QString OtherUserProgram::closedFolderOf(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QString folder;
    for (const QString& part : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        folder += QLatin1Char('/') + part;
        struct stat info;
        // A missing or non-folder part counts as closed, except at the end: for /tmp/a/prog only
        // /tmp and /tmp/a must be open.
        if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            if (folder == absolute)
                break; // the path itself may be a file
            return folder;
        }
        if (!(info.st_mode & S_IXOTH))
            return folder;
    }
    return QString();
}
