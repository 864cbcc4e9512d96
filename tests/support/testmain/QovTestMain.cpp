// main() of an area's test executable: runs the test file named by the first
// argument (the file's name without its folder and extension), with the
// remaining arguments for QtTest. Without a known name it lists the files.

#include "QovTestCase.h"

#include <QProcess>

#include <cstdio>
#include <cstring>

namespace {

// The test file this process runs: a row shard lists its function's rows by
// running it again.
QByteArray runningCase;

QByteArray caseName(const char* file)
{
    QByteArray name(file);
    name = name.mid(name.lastIndexOf('/') + 1);
    const int dot = name.lastIndexOf('.');
    return dot > 0 ? name.left(dot) : name;
}

int listCases(const char* program)
{
    std::fprintf(stderr, "usage: %s <test> [QtTest arguments]\ntests:\n", program);
    for (const QovTestCase::Entry& entry : QovTestCase::entries())
        std::fprintf(stderr, "  %s\n", caseName(entry.file).constData());
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2)
        return listCases(argv[0]);
    for (const QovTestCase::Entry& entry : QovTestCase::entries()) {
        if (caseName(entry.file) != argv[1])
            continue;
        runningCase = argv[1];
        // QtTest sees the program and its own arguments only.
        argv[1] = argv[0];
        return entry.main(argc - 1, argv + 1);
    }
    std::fprintf(stderr, "no test named %s\n", argv[1]);
    return listCases(argv[0]);
}

namespace QovTestCase {

namespace {

// The data tags of one function, in order, as QtTest's -datatags lists them
// from a process of their own (it exits once it has listed them).
bool dataTags(const QObject* test, const QByteArray& function, QList<QByteArray>* tags)
{
    QProcess lister;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QOV_TEST_ROW_SHARD");
    environment.remove("QOV_TEST_SKIP_FUNCTIONS");
    lister.setProcessEnvironment(environment);
    lister.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    lister.start(QCoreApplication::applicationFilePath(), {QString::fromLocal8Bit(runningCase), "-datatags"});
    if (!lister.waitForFinished(120000) || lister.exitStatus() != QProcess::NormalExit || lister.exitCode() != 0) {
        qCritical("the data tags of %s could not be listed", runningCase.constData());
        return false;
    }
    const QByteArray prefix = QByteArray(test->metaObject()->className()) + ' ' + function + ' ';
    for (QByteArray line : lister.readAllStandardOutput().split('\n')) {
        if (!line.startsWith(prefix))
            continue;
        line = line.mid(prefix.size());
        if (line.contains(" __global__ ")) {
            qCritical("%s has global data: its rows are not split", runningCase.constData());
            return false;
        }
        tags->append(line);
    }
    return true;
}

} // namespace

int execRowShard(QObject* test, int argc, char* argv[], const QByteArray& shard)
{
    bool shardRead = false;
    bool countRead = false;
    const int slash = shard.indexOf('/');
    const int index = shard.left(slash).toInt(&shardRead);
    const int count = shard.mid(slash + 1).toInt(&countRead);
    if (argc != 2 || std::strchr(argv[1], ':') || slash < 0 || !shardRead || !countRead || count < 1 || index < 0
        || index >= count) {
        qCritical("QOV_TEST_ROW_SHARD=%s needs <k>/<n> with 0 <= k < n and one test function", shard.constData());
        return 1;
    }
    const QByteArray function(argv[1]);
    QList<QByteArray> tags;
    if (!dataTags(test, function, &tags))
        return 1;
    // Fewer rows than shards would leave a shard with nothing to run: the
    // split no longer fits the function.
    if (tags.size() < count) {
        qCritical("%s::%s has %d data rows, fewer than its %d shards", runningCase.constData(),
                  function.constData(), int(tags.size()), count);
        return 1;
    }
    QStringList arguments{QString::fromLocal8Bit(argv[0])};
    for (int row = index; row < tags.size(); row += count)
        arguments << QString::fromLatin1(function + ':' + tags.at(row));
    return QTest::qExec(test, arguments);
}

} // namespace QovTestCase
