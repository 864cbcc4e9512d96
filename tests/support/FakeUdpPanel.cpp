/*
 * Plays a fire panel over UDP: the text of each datagram is split into messages, defines change
 * the stored records, and requests are answered from them. The worker owns the socket on its own
 * thread and hands the text to answersFor, which goes through answerOne to storeDefine or to the
 * record lookups; makeAnswer then applies the faults a test has set. Test calls and the worker
 * share the panel's state under m_mutex, and the private helpers rely on their caller holding it.
 * Separately, lockPorts keeps test programs apart on the fixed ports; take it before start(),
 * since its probe binds those ports without sharing.
 */
#include "FakeUdpPanel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QMutexLocker>
#include <QThread>
#include <QUdpSocket>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Key fields of each define type: which field scopes a record (loop, key
// panel, formula type; -1 for none) and which holds its number.
struct KeyLayout {
    int scopeField;
    int numberField;
};

// The scope comes first in the map key, so records sort by scope and then by number. A formula
// define with fields 7, 3 is filed under (3, 7): type 3, id 7.
KeyLayout keyLayout(int defineType)
{
    switch (defineType) {
    case 101: // loop device: loop, address
    case 103: // key: key panel, key
    case 104: // LED: key panel, LED
        return {0, 1};
    case 106: // repeater: controller, address
        return {-1, 1};
    case 109: // formula: id, type
        return {1, 0};
    default: // zone, device name, log, model, group: number first
        return {-1, 0};
    }
}

// How a request selects records: the define type it is answered by, and the
// fields of the request that hold the scope, the first number and the count.
struct RequestLayout {
    int defineType;
    int scopeField;
    int firstField;
    int countField;
};

// Returns false and leaves *layout unset for a type it does not know; answerOne then sends nothing
// at all.
bool requestLayout(int requestType, RequestLayout* layout)
{
    switch (requestType) {
    // A request with fields 2, 10, 5 asks for loop 2, addresses 10 to 14, and is answered with
    // define type 101.
    case 1: *layout = {101, 0, 1, 2}; return true;
    case 3: *layout = {103, 0, 1, 2}; return true;
    case 4: *layout = {104, 0, 1, 2}; return true;
    case 6: *layout = {106, -1, 1, 2}; return true;
    // Formulas carry the first number before the scope, the reverse of the loop and key requests.
    case 11: *layout = {109, 1, 0, 2}; return true;
    case 13: *layout = {113, -1, 0, 1}; return true;
    case 18: *layout = {117, -1, 0, 1}; return true;
    case 20: *layout = {120, -1, 0, 1}; return true;
    case 26: *layout = {118, -1, 0, 1}; return true;
    default: return false;
    }
}

// A missing or non-numeric field reads as 0, so short messages need no check of their own. For a
// request this means that a missing count asks for everything from the first number on.
int fieldInt(const QStringList& fields, int index)
{
    return index >= 0 && index < fields.size() ? fields.at(index).toInt() : 0;
}

// Text shared by lockPorts, which writes it, and lockError, which reads it. It has no mutex, so
// both belong on one thread.
QString& portsError()
{
    static QString text;
    return text;
}

// Lies outside the define range (101 to 199) and the request range (below 100), so a heartbeat is
// never taken for either.
const int HeartType = 999;
const int CardInfoRequest = 15;
const int CardInfoDefine = 116;
const int FormulaClear = 111;
const int DevNameRequest = 17;
const int DevNameDefine = 107;

} // namespace

// Lives on the panel's worker thread. Sockets must be created, used and destroyed on the thread
// they live in, so the panel reaches this object through blocking queued calls.
class FakeUdpPanelWorker : public QObject
{
public:
    explicit FakeUdpPanelWorker(FakeUdpPanel* panel) : m_panel(panel) {}

    // Must run on the worker thread, after moveToThread: the socket becomes a child of this object
    // and its notifications are delivered by that thread's event loop.
    bool bind()
    {
        m_socket = new QUdpSocket(this);
        if (!m_socket->bind(QHostAddress::AnyIPv4, FakeUdpPanel::PanelPort,
                            QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
            return false;
        connect(m_socket, &QUdpSocket::readyRead, this, &FakeUdpPanelWorker::readAll);
        return true;
    }

    // Binds a throwaway socket so that the receiver sees `from` as the sender's address; port 0
    // lets the system pick a free port. If the address cannot be bound, nothing is sent.
    void sendFrom(const QHostAddress& from, const QByteArray& datagram, const QHostAddress& to,
                  quint16 port)
    {
        QUdpSocket socket;
        if (socket.bind(from, 0))
            socket.writeDatagram(datagram, to, port);
    }

private:
    void readAll()
    {
        // Reads until nothing is pending, because one readyRead may stand for several datagrams.
        while (m_socket->hasPendingDatagrams()) {
            QByteArray data(int(m_socket->pendingDatagramSize()), '\0');
            QHostAddress sender;
            quint16 port = 0;
            const qint64 size = m_socket->readDatagram(data.data(), data.size(), &sender, &port);
            if (size < 0)
                continue;
            data.truncate(int(size));
            // The text ends at the first zero byte, so a terminator or padding sent with it does
            // not end up in the last field.
            const int zero = data.indexOf('\0');
            if (zero >= 0)
                data.truncate(zero);
            QList<QPair<QHostAddress, QByteArray>> voices;
            // answersFor takes and releases the mutex itself, so the writes below happen without
            // it and test calls are not held up by the network.
            const QList<QByteArray> answers =
                m_panel->answersFor(QString::fromUtf8(data), sender, &voices);
            for (const QByteArray& answer : answers) {
                if (!answer.isEmpty()) // a dropped answer
                    m_socket->writeDatagram(answer, sender, port);
            }
            // The further panels speak after this panel's own answers, each from a socket bound to
            // its own address.
            for (const auto& voice : voices)
                sendFrom(voice.first, voice.second, sender, port);
        }
    }

    FakeUdpPanel* m_panel;
    QUdpSocket* m_socket = nullptr;
};

// The slot list needs its five entries from the start, since setCards and storeDefine assign to
// them by index.
FakeUdpPanel::FakeUdpPanel(int panelId) : m_nPanelId(panelId)
{
    for (int i = 0; i < 5; ++i)
        m_slots << 99;
}

FakeUdpPanel::~FakeUdpPanel()
{
    stop();
}

// A second call while running does nothing and returns true. After a failed bind everything is
// torn down again, so start() can be retried.
bool FakeUdpPanel::start()
{
    if (m_thread)
        return true;
    m_thread = new QThread;
    m_worker = new FakeUdpPanelWorker(this);
    m_worker->moveToThread(m_thread);
    m_thread->start();
    bool bound = false;
    // The blocking call waits for the worker, which keeps the reference to the local `bound`
    // valid. The thread must already be running here, or the call would never return.
    QMetaObject::invokeMethod(m_worker, [this, &bound] { bound = m_worker->bind(); },
                              Qt::BlockingQueuedConnection);
    if (!bound)
        stop();
    return bound;
}

// Must be called from outside the worker thread, as it blocks on that thread and then waits for it
// to end. Calling it when nothing runs does nothing.
void FakeUdpPanel::stop()
{
    if (!m_thread)
        return;
    // The worker is deleted on its own thread, where its socket lives, and while the event loop
    // still runs; after quit() nobody would execute the call.
    QMetaObject::invokeMethod(m_worker, [this] { delete m_worker; }, Qt::BlockingQueuedConnection);
    m_worker = nullptr;
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

int FakeUdpPanel::panelId() const
{
    QMutexLocker lock(&m_mutex);
    return m_nPanelId;
}

void FakeUdpPanel::setMode(Mode mode)
{
    QMutexLocker lock(&m_mutex);
    m_mode = mode;
}

// Replaces both counters instead of adding to them, so dropAnswers(0) cancels drops that are still
// outstanding.
void FakeUdpPanel::dropAnswers(int n, int after)
{
    QMutexLocker lock(&m_mutex);
    m_nDrops = n;
    m_nDropAfter = after;
}

void FakeUdpPanel::setStraySearchAnswer(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_bStray = on;
}

void FakeUdpPanel::setSearchRepeats(int n)
{
    QMutexLocker lock(&m_mutex);
    m_nSearchRepeats = n;
}

void FakeUdpPanel::addSearchVoice(const QHostAddress& from, int panelId, int status)
{
    QMutexLocker lock(&m_mutex);
    m_voices.append({from, panelId, status});
}

// Takes the same path as a define from the wire: type 116 changes the card slots and type 111
// erases formulas, and neither adds a record.
void FakeUdpPanel::putRecord(int defineType, const QStringList& fields)
{
    QMutexLocker lock(&m_mutex);
    storeDefine(defineType, fields);
}

// The scope is fixed at 0, so for scoped types such as loop devices only a request for scope 0
// finds this record.
void FakeUdpPanel::putRecordAt(int defineType, int number, const QStringList& fields)
{
    QMutexLocker lock(&m_mutex);
    m_records[defineType].insert(qMakePair(0, number), fields);
}

// Records come out in key order, by scope and then number, not in the order they were stored.
QList<QStringList> FakeUdpPanel::records(int defineType) const
{
    QMutexLocker lock(&m_mutex);
    return m_records.value(defineType).values();
}

// Card slots and the key panel count are kept apart from the records and stay as they are.
void FakeUdpPanel::clearRecords()
{
    QMutexLocker lock(&m_mutex);
    m_records.clear();
}

// A short list is filled up with 99 and entries past the fifth are ignored, so slots from an
// earlier call never linger.
void FakeUdpPanel::setCards(const QList<int>& cards, int zcbCount)
{
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < 5; ++i)
        m_slots[i] = i < cards.size() ? cards.at(i) : 99;
    m_nZcbCount = zcbCount;
}

QList<int> FakeUdpPanel::cardSlots() const
{
    QMutexLocker lock(&m_mutex);
    return m_slots;
}

int FakeUdpPanel::zcbCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_nZcbCount;
}

QStringList FakeUdpPanel::receivedTexts() const
{
    QMutexLocker lock(&m_mutex);
    return m_received;
}

// Entry i belongs to entry i of receivedTexts(). The two calls lock separately, so a datagram that
// arrives between them makes the second list longer.
QList<QHostAddress> FakeUdpPanel::receivedFrom() const
{
    QMutexLocker lock(&m_mutex);
    return m_receivedFrom;
}

void FakeUdpPanel::clearReceived()
{
    QMutexLocker lock(&m_mutex);
    m_received.clear();
    m_receivedFrom.clear();
}

// Does nothing unless the panel is running. On return the send has been attempted, so successive
// calls are sent in order.
void FakeUdpPanel::sendFrom(const QHostAddress& from, const QByteArray& datagram, quint16 toPort)
{
    if (!m_worker)
        return;
    QMetaObject::invokeMethod(
        m_worker,
        [this, from, datagram, toPort] {
            m_worker->sendFrom(from, datagram, QHostAddress::LocalHost, toPort);
        },
        Qt::BlockingQueuedConnection);
}

namespace {

QByteArray networkNamespace(const char* link)
{
    char target[64];
    const ssize_t n = ::readlink(link, target, sizeof target);
    // readlink does not terminate its result with a zero, so the length it returns is what bounds
    // the text. Failure gives an empty array.
    return n > 0 ? QByteArray(target, int(n)) : QByteArray();
}

// The ports belong to a network namespace, and so does their lock: a test
// run in a namespace of its own (qov_privatenet) shares its ports with no
// one and never waits for the machine's.
QString portsLockName()
{
    // The link reads like net:[4026531840], which gives the lock name
    // qovcfg-udp-ports-4026531840.lock. Without a readable link all programs fall back to one
    // common name.
    QByteArray id = networkNamespace("/proc/self/ns/net");
    id.replace("net:[", "").replace("]", "");
    if (id.isEmpty())
        return QStringLiteral("qovcfg-udp-ports.lock");
    return QStringLiteral("qovcfg-udp-ports-%1.lock").arg(QString::fromLatin1(id));
}

} // namespace

// Probes the ports only once the lock is held, so that another test program's sockets are not
// mistaken for a foreign program. If a port is taken, the lock is released as its last pointer
// goes, and the text stays for lockError(); success leaves that text empty.
QSharedPointer<QLockFile> FakeUdpPanel::lockPorts(int timeoutMs)
{
    const QSharedPointer<QLockFile> lock = lockFile(QDir::temp().filePath(portsLockName()), timeoutMs, &portsError());
    if (!lock)
        return lock;
    // A program outside the tests on a port would make every test fail in a
    // way that says nothing about it.
    portsError() = portsInUse();
    return portsError().isEmpty() ? lock : QSharedPointer<QLockFile>();
}

namespace {

// Tells lockFile how to go on: Held means wait and poll, TakenOver means try again at once,
// Unusable means give up.
enum class LockState { Held, TakenOver, Unusable };

// A live QLockFile keeps a flock on its file for as long as it holds it, and
// so does another program that locks the path: a file nobody holds that way
// is left over (a crashed run, an empty file) and is removed at once. A file
// just made by a holder is flocked a moment after it appears; an empty one
// gets that moment.
LockState takeOverAbandoned(const QString& path, QString* why)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return LockState::TakenOver; // gone meanwhile: try again
        *why = QString::fromLocal8Bit(strerror(errno));
        return LockState::Unusable;
    }
    // Held stands unless the flock below succeeds: both a file that is too fresh and a flock
    // somebody else has mean waiting.
    LockState state = LockState::Held;
    struct stat info {};
    // The file time is compared in whole seconds, so an empty file counts as fresh only within the
    // clock second of its last change.
    const bool fresh = ::fstat(fd, &info) == 0 && info.st_size == 0 && ::time(nullptr) - info.st_mtime < 1;
    struct stat now;
    // The path must still name the file flocked: another taker may have
    // removed it and a new holder made a new one meanwhile.
    if (!fresh && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // A different inode means the path now names somebody else's file. That one is left alone,
        // and TakenOver merely sends the caller back to try the lock again.
        if (::stat(name.constData(), &now) != 0 || now.st_ino != info.st_ino) {
            state = LockState::TakenOver;
        } else if (::unlink(name.constData()) == 0) {
            state = LockState::TakenOver;
        } else {
            *why = QString::fromLocal8Bit(strerror(errno));
            state = LockState::Unusable;
        }
    }
    ::close(fd);
    return state;
}

QString holderOf(const QLockFile& lock)
{
    qint64 pid = 0;
    QString host;
    QString app;
    if (lock.getLockInfo(&pid, &host, &app))
        return QStringLiteral("%1 (pid %2)").arg(app.isEmpty() ? QStringLiteral("a program") : app).arg(pid);
    return QStringLiteral("another program's lock on that path");
}

} // namespace

// Polls with tryLock(0) about every 100 ms, so a freed or abandoned lock is noticed soon. The
// timeout is checked after a failed try, so a timeout of 0 still makes one attempt. `error` is
// written only when null is returned and must not be null itself.
QSharedPointer<QLockFile> FakeUdpPanel::lockFile(const QString& path, int timeoutMs, QString* error)
{
    QSharedPointer<QLockFile> lock(new QLockFile(path));
    // Whether a holder is gone is told by its flock (takeOverAbandoned), not
    // by the age of the file: a live holder keeps the ports for minutes.
    lock->setStaleLockTime(0);
    QElapsedTimer waited;
    waited.start();
    bool announced = false;
    forever {
        if (lock->tryLock(0))
            return lock;
        QString why;
        const LockState state = lock->error() == QLockFile::LockFailedError ? takeOverAbandoned(path, &why)
                                                                            : LockState::Unusable;
        if (state == LockState::TakenOver)
            continue;
        if (state == LockState::Unusable) {
            *error = QStringLiteral("the UDP ports lock %1 can neither be taken nor removed: %2")
                         .arg(path, why.isEmpty() ? QStringLiteral("error %1").arg(int(lock->error())) : why);
            return QSharedPointer<QLockFile>();
        }
        const QString holder = holderOf(*lock);
        if (waited.elapsed() >= timeoutMs) {
            *error = QStringLiteral("gave up after %1 s waiting for the UDP ports lock %2, held by %3")
                         .arg(timeoutMs / 1000.0)
                         .arg(path, holder);
            return QSharedPointer<QLockFile>();
        }
        if (!announced) {
            qWarning().noquote() << QStringLiteral("waiting up to %1 s for the UDP ports lock %2, held by %3")
                                        .arg(timeoutMs / 1000.0)
                                        .arg(path, holder);
            announced = true;
        }
        QThread::msleep(100);
    }
}

// Binds each port exclusively for a moment; the probe closes at the end of its round, which frees
// the port again. A panel already started in this process makes it fail too.
QString FakeUdpPanel::portsInUse()
{
    for (const quint16 port : {PanelPort, LinkPort}) {
        QUdpSocket probe;
        if (!probe.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress))
            return QStringLiteral("UDP port %1 is in use by another program (%2); the panel tests need it free")
                .arg(port)
                .arg(probe.errorString());
    }
    return QString();
}

QString FakeUdpPanel::lockError()
{
    return portsError();
}

// The three separators become control characters, so splitting a message never cuts a field in
// two: A#1 is sent as A, 0x07, 1.
QString FakeUdpPanel::escapeField(const QString& field)
{
    QString out;
    for (const QChar c : field) {
        if (c == QLatin1Char('@'))
            out += QChar(0x09);
        else if (c == QLatin1Char('#'))
            out += QChar(0x07);
        else if (c == QLatin1Char('$'))
            out += QChar(0x08);
        else
            out += c;
    }
    return out;
}

// Reverses escapeField. It must be applied after the split into fields, or the restored separators
// would be split on as well.
QString FakeUdpPanel::unescapeField(const QString& field)
{
    QString out;
    for (const QChar c : field) {
        if (c == QChar(0x09))
            out += QLatin1Char('@');
        else if (c == QChar(0x07))
            out += QLatin1Char('#');
        else if (c == QChar(0x08))
            out += QLatin1Char('$');
        else
            out += c;
    }
    return out;
}

// Serial 12, panel 1, type 999 and fields 0, 0 give "@12#1#999#0$0". Fields are escaped here, so
// callers pass them plain.
QString FakeUdpPanel::eventText(int serial, int panelId, int type, const QStringList& fields)
{
    QStringList escaped;
    for (const QString& field : fields)
        escaped << escapeField(field);
    return QLatin1Char('@') + QString::number(serial) + QLatin1Char('#') + QString::number(panelId)
           + QLatin1Char('#') + QString::number(type) + QLatin1Char('#')
           + escaped.join(QLatin1Char('$'));
}

// Holds the mutex for the whole datagram, so a test never changes settings halfway through one.
// The helpers called from here must not lock again, as the mutex is not recursive. The datagram is
// recorded before the mode is looked at, so a silent panel still shows what reached it.
QList<QByteArray> FakeUdpPanel::answersFor(const QString& text, const QHostAddress& sender,
                                           QList<QPair<QHostAddress, QByteArray>>* voiceAnswers)
{
    QMutexLocker lock(&m_mutex);
    m_received << text;
    m_receivedFrom << sender;
    QList<QByteArray> answers;
    if (m_mode == Silent)
        return answers;
    // One datagram may carry several messages, each answered in turn. The empty piece before the
    // leading @ has too few parts and is skipped below.
    for (const QString& part : text.split(QLatin1Char('@'))) {
        const QStringList pieces = part.split(QLatin1Char('#'));
        if (pieces.size() < 4)
            continue;
        QStringList fields;
        for (const QString& field : pieces.at(3).split(QLatin1Char('$')))
            fields << unescapeField(field);
        const int serial = pieces.at(0).toInt();
        const int type = pieces.at(2).toInt();
        answers += answerOne(serial, type, fields);
        if (type == HeartType) {
            // These answers bypass makeAnswer: drops and the wrong serial and panel id modes leave
            // them untouched, and only Silent suppresses them.
            for (const Voice& voice : m_voices) {
                const QString answer = eventText(serial, voice.panelId, HeartType,
                                                 {QStringLiteral("0"), QString::number(voice.status)});
                voiceAnswers->append(qMakePair(voice.from, answer.toUtf8()));
            }
        }
    }
    return answers;
}

// The order of the checks matters: heartbeats come before Refuse, so a refusing panel can still be
// found by a search, and Refuse comes before the defines, so a refused define is not stored.
QList<QByteArray> FakeUdpPanel::answerOne(int serial, int type, const QStringList& fields)
{
    QList<QByteArray> answers;
    if (type == HeartType) {
        const QString status = m_mode == NotInMaintain ? QStringLiteral("1") : QStringLiteral("0");
        // With 0 repeats this panel gives no answer of its own, while a stray answer and the
        // further panels still speak.
        for (int i = 0; i < m_nSearchRepeats; ++i)
            answers << makeAnswer(serial, HeartType, {QStringLiteral("0"), status});
        // This is the serial before the one asked, wrapping within six digits: 5 gives 4 and 0
        // gives 999999. It skips makeAnswer and so uses up no drop.
        if (m_bStray)
            answers << eventText((serial + 999999) % 1000000, m_nPanelId, HeartType,
                                 {QStringLiteral("0"), QStringLiteral("0")}).toUtf8();
        return answers;
    }
    const bool isDefine = type > 100 && type < 200;
    if (m_mode == Refuse && (isDefine || type < 100)) {
        answers << makeAnswer(serial, HeartType, {QStringLiteral("0"), QStringLiteral("4")});
        return answers;
    }
    if (isDefine) {
        // Stored before the acknowledgement is made, so a dropped acknowledgement still leaves the
        // record in place, and a repeated define just overwrites it.
        storeDefine(type, fields);
        answers << makeAnswer(serial, HeartType, {QStringLiteral("0"), QStringLiteral("0")});
        return answers;
    }
    if (type == CardInfoRequest) {
        answers << makeAnswer(serial, CardInfoDefine, cardInfoFields());
        return answers;
    }
    if (type == DevNameRequest) {
        for (const QStringList& record : deviceNames(fieldInt(fields, 0), fieldInt(fields, 1)))
            answers << makeAnswer(serial, DevNameDefine, record);
        return answers;
    }
    RequestLayout layout;
    if (!requestLayout(type, &layout))
        return answers;
    // Types without a scope are filed under 0. A formula request with fields 5, 3, 2 looks in
    // scope 3 for numbers 5 and 6.
    const int scope = layout.scopeField < 0 ? 0 : fieldInt(fields, layout.scopeField);
    const QList<QStringList> found = recordsInRange(layout.defineType, scope,
                                                    fieldInt(fields, layout.firstField),
                                                    fieldInt(fields, layout.countField));
    for (const QStringList& record : found)
        answers << makeAnswer(serial, layout.defineType, record);
    return answers;
}

// The order is fixed: five slots, the key panel count, a 0, the repeater count, the formula counts
// of types 1, 3, 6 and 100, then the record counts of types 113 and 117, 14 fields in all. The
// counts come from the records at the time of the request.
QStringList FakeUdpPanel::cardInfoFields() const
{
    QStringList fields;
    for (int slot : m_slots)
        fields << QString::number(slot);
    const QMap<QPair<int, int>, QStringList> formulas = m_records.value(109);
    auto formulaCount = [&formulas](int type) {
        int n = 0;
        for (auto it = formulas.cbegin(); it != formulas.cend(); ++it)
            n += it.key().first == type ? 1 : 0;
        return n;
    };
    fields << QString::number(m_nZcbCount) << QStringLiteral("0")
           << QString::number(m_records.value(106).size()) << QString::number(formulaCount(1))
           << QString::number(formulaCount(3)) << QString::number(formulaCount(6))
           << QString::number(formulaCount(100)) << QString::number(m_records.value(113).size())
           << QString::number(m_records.value(117).size());
    return fields;
}

// First 10 and count 5 cover numbers 10 to 14. Numbers without a record are left out, so fewer
// than `count` may come back, in rising order.
QList<QStringList> FakeUdpPanel::recordsInRange(int defineType, int scope, int first,
                                                int count) const
{
    // A count of 0 asks for everything from the first number on.
    QList<QStringList> found;
    const QMap<QPair<int, int>, QStringList> table = m_records.value(defineType);
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const int number = it.key().second;
        if (it.key().first != scope || number < first)
            continue;
        if (count > 0 && number >= first + count)
            continue;
        found << it.value();
    }
    return found;
}

// With codes 1, 3 and 7 stored, a request for 2 types from code 2 finds 3 and 7; both carry a
// total of 3, and their places are 1 and 2, counted from 0.
QList<QStringList> FakeUdpPanel::deviceNames(int firstCode, int count) const
{
    // Device type codes have gaps: a request names the code of its first
    // type and how many types follow it in code order. Each answer carries
    // the size of the whole set and the type's place in it.
    QList<QStringList> found;
    const QMap<QPair<int, int>, QStringList> table = m_records.value(DevNameDefine);
    int position = 0;
    for (auto it = table.cbegin(); it != table.cend(); ++it, ++position) {
        if (it.key().second < firstCode)
            continue;
        if (count > 0 && found.size() == count)
            break;
        QStringList record = it.value();
        // Padded first, because places 1 and 2 are assigned by index and a stored record may be
        // shorter. Only the copy changes, not the stored record.
        while (record.size() < 6)
            record << QString();
        record[1] = QString::number(table.size());
        record[2] = QString::number(position);
        found << record;
    }
    return found;
}

// The caller holds the mutex. A define whose key is already stored replaces the old record.
void FakeUdpPanel::storeDefine(int type, const QStringList& fields)
{
    if (type == CardInfoDefine) {
        // Slots marked 98 (skip) keep their card; a key panel count of -1
        // carries no count.
        for (int i = 0; i < 5; ++i) {
            // A field missing from a short define reads as 0, which is stored like any other card;
            // only 98 keeps the slot.
            const int slot = fieldInt(fields, i);
            if (slot != 98)
                m_slots[i] = slot;
        }
        const int zcb = fieldInt(fields, 5);
        if (zcb != -1)
            m_nZcbCount = zcb;
        return;
    }
    if (type == FormulaClear) {
        const int formulaType = fieldInt(fields, 0);
        QMap<QPair<int, int>, QStringList>& formulas = m_records[109];
        // erase returns the next entry, so the iterator moves on by itself only when nothing was
        // erased.
        for (auto it = formulas.begin(); it != formulas.end();) {
            if (it.key().first == formulaType)
                it = formulas.erase(it);
            else
                ++it;
        }
        return;
    }
    const KeyLayout layout = keyLayout(type);
    const int scope = layout.scopeField < 0 ? 0 : fieldInt(fields, layout.scopeField);
    m_records[type].insert(qMakePair(scope, fieldInt(fields, layout.numberField)), fields);
}

// An empty result marks a dropped answer, which readAll skips. Each call counts against the drop
// settings, so call it once per answer meant to be sent.
QByteArray FakeUdpPanel::makeAnswer(int serial, int type, const QStringList& fields)
{
    if (takeDrop())
        return QByteArray();
    int answerSerial = serial;
    int answerPanel = m_nPanelId;
    // Half the six-digit range away, so it always differs from the serial asked: 5 becomes 500005
    // and 600000 becomes 100000.
    if (m_mode == WrongSerial)
        answerSerial = (serial + 500000) % 1000000;
    if (m_mode == WrongPanelId)
        answerPanel = m_nPanelId + 1;
    return eventText(answerSerial, answerPanel, type, fields).toUtf8();
}

// With 2 drops after 3, answers 1 to 3 go out, 4 and 5 are dropped, and sending resumes with 6.
// While no drops are left, the `after` count is not touched.
bool FakeUdpPanel::takeDrop()
{
    if (m_nDrops <= 0)
        return false;
    if (m_nDropAfter > 0) {
        --m_nDropAfter;
        return false;
    }
    --m_nDrops;
    return true;
}
