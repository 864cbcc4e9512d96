/*
 * Serves a simulated panel on a pseudo-terminal: one thread polls the master side, splits the
 * incoming bytes into frames, acts on them and writes the answers back. A request is a single
 * frame answered from stored data, while a define takes three steps, a handshake, a confirm byte
 * and the define frame, tracked in m_state. Tests call the setters and getters from their own
 * thread, so the data both sides use sits behind m_mutex, which is not recursive. The private
 * helpers that touch this data expect the lock to be held already, except flushDueAnswers(), which
 * takes it itself.
 */
#include "FakeLumo8Panel.h"

#include <QMutexLocker>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {
const uchar kShakeLoopOrZone = 0xF5;
const uchar kShakeDevName = 0xF9;
const uchar kShakeFormula = 0xAA;
const uchar kConfirm = 0x0F;
const uchar kEnd = 0xBB;

// Packs the last two decimal digits into one byte, one digit to each half: 42 becomes 0x42, and
// 123 becomes 0x23 because the hundreds are dropped.
uchar bcd(int value)
{
    return uchar(((value / 10) % 10) << 4 | (value % 10));
}

// Reverses bcd(): 0x42 gives 4 * 10 + 2 = 42.
int fromBcd(uchar value)
{
    return (value >> 4) * 10 + (value & 0x0F);
}

// Reads a byte as unsigned, because a signed char holding 0xA5 would not compare equal to the
// constant. The index must lie within the array.
uchar at(const QByteArray& bytes, int i)
{
    return uchar(bytes.at(i));
}

// Undoes the padding of a fixed-width field: "Hall" followed by 36 spaces is kept as "Hall".
QString fieldText(const QByteArray& bytes)
{
    QString text = QString::fromLatin1(bytes);
    while (text.endsWith(QLatin1Char(' ')) || text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

// frameLength() recognises requests by this list, so a command added to handleRequest() must be
// added here too, or its frames are dropped byte by byte before they get there.
bool isRequestCommand(uchar command)
{
    return command == 0x15 || command == 0x16 || command == 0x1A || command == 0x1C || command == 0x28;
}

bool isShakeCode(uchar code)
{
    return code == kShakeLoopOrZone || code == kShakeDevName || code == kShakeFormula;
}
} // namespace

FakeLumo8Panel::FakeLumo8Panel(int panelId)
    : m_panelId(panelId)
{
    char name[128] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    // Raw mode keeps the terminal layer from echoing, translating or swallowing bytes of a binary
    // protocol.
    termios tio;
    if (::tcgetattr(m_slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slave, TCSANOW, &tio);
    }
    // The slave stays open here too, so that the master never sees a hang-up
    // while the link closes and reopens the port.
    m_portName = QString::fromLocal8Bit(name);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // Started last, because run() uses the descriptor at once. After a failed openpty() there is
    // no thread, hence the joinable() test in the destructor.
    m_thread = std::thread([this] { run(); });
}

FakeLumo8Panel::~FakeLumo8Panel()
{
    // The thread must have ended before the descriptors close, since it polls and reads m_master
    // until it sees the flag.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

void FakeLumo8Panel::setSilentHandshake(bool silent)
{
    QMutexLocker lock(&m_mutex);
    m_silentHandshake = silent;
}

void FakeLumo8Panel::setRefuseDefines(bool refuse)
{
    QMutexLocker lock(&m_mutex);
    m_refuseDefines = refuse;
}

void FakeLumo8Panel::ignoreHandshakes(int n)
{
    QMutexLocker lock(&m_mutex);
    m_ignoredHandshakes = n;
}

void FakeLumo8Panel::setAnswerDelay(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_delayMs = ms;
}

void FakeLumo8Panel::setSilentAfter(int answers)
{
    QMutexLocker lock(&m_mutex);
    m_answersLeft = answers;
}

void FakeLumo8Panel::holdDefineAnswer(int n, std::function<void()> started)
{
    // A new hold starts both counts again and drops an answer still held from an earlier one.
    QMutexLocker lock(&m_mutex);
    m_holdAt = n;
    m_definesBegun = 0;
    m_definesTaken = 0;
    m_onDefineBegun = std::move(started);
    m_held.clear();
    m_holding = false;
}

void FakeLumo8Panel::releaseHeldAnswer()
{
    // Called before the awaited define is complete, this cancels the hold and the define is
    // answered as usual. A held answer still goes through answerLater(), so the delay and the
    // limit on answers apply to it.
    QMutexLocker lock(&m_mutex);
    m_holdAt = 0;
    if (m_holding)
        answerLater(m_held);
    m_held.clear();
    m_holding = false;
}

void FakeLumo8Panel::setDevice(const Device& device)
{
    QMutexLocker lock(&m_mutex);
    m_devices.insert(qMakePair(device.loop, device.address), device);
}

void FakeLumo8Panel::setZone(const Zone& zone)
{
    QMutexLocker lock(&m_mutex);
    m_zones.insert(zone.zone, zone);
}

void FakeLumo8Panel::setDevName(int id, const QString& name)
{
    QMutexLocker lock(&m_mutex);
    m_devNames.insert(id, name);
}

void FakeLumo8Panel::setFormulas(const QList<Formula>& formulas)
{
    QMutexLocker lock(&m_mutex);
    m_formulas = formulas;
}

void FakeLumo8Panel::addLogRecord(const QByteArray& nineBytes)
{
    QMutexLocker lock(&m_mutex);
    // Cuts or zero-fills the record to nine bytes, because logAnswer() joins records without
    // separators.
    m_log.append(nineBytes.left(9).leftJustified(9, '\0'));
}

void FakeLumo8Panel::clearData()
{
    QMutexLocker lock(&m_mutex);
    m_devices.clear();
    m_zones.clear();
    m_devNames.clear();
    m_formulas.clear();
    m_log.clear();
}

QMap<QPair<int, int>, FakeLumo8Panel::Device> FakeLumo8Panel::devices() const
{
    QMutexLocker lock(&m_mutex);
    return m_devices;
}

QMap<int, FakeLumo8Panel::Zone> FakeLumo8Panel::zones() const
{
    QMutexLocker lock(&m_mutex);
    return m_zones;
}

QMap<int, QString> FakeLumo8Panel::devNames() const
{
    QMutexLocker lock(&m_mutex);
    return m_devNames;
}

QList<FakeLumo8Panel::Formula> FakeLumo8Panel::formulas() const
{
    QMutexLocker lock(&m_mutex);
    return m_formulas;
}

QList<QByteArray> FakeLumo8Panel::frames() const
{
    QMutexLocker lock(&m_mutex);
    return m_frames;
}

void FakeLumo8Panel::clearFrames()
{
    QMutexLocker lock(&m_mutex);
    m_frames.clear();
}

void FakeLumo8Panel::sendRaw(const QByteArray& bytes)
{
    // Bypasses answerLater(), so neither the delay nor the limit on answers affects these bytes.
    QMutexLocker lock(&m_mutex);
    answer(bytes);
}

QByteArray FakeLumo8Panel::hexData(const QString& hex)
{
    return QByteArray::fromHex(hex.toLatin1());
}

// ---------------------------------------------------------------- the thread

void FakeLumo8Panel::run()
{
    while (!m_stop) {
        flushDueAnswers();
        // The 5 ms timeout bounds how long a quiet line can keep a due answer or the stop flag
        // waiting.
        pollfd pfd{m_master, POLLIN, 0};
        if (::poll(&pfd, 1, 5) <= 0 || !(pfd.revents & POLLIN))
            continue;
        char chunk[256];
        const ssize_t n = ::read(m_master, chunk, sizeof(chunk));
        if (n <= 0)
            continue;
        // Noted before m_mutex is taken, so that waiting for a test's call does not distort the
        // arrival time.
        m_arrivals.add(chunk, int(n));
        QMutexLocker lock(&m_mutex);
        m_buffer.append(chunk, int(n));
        process();
        // The first bytes of a define after the handshake.
        if (m_state == State::WaitDefine && !m_buffer.isEmpty() && !m_defineBegun) {
            m_defineBegun = true;
            // The callback runs with m_mutex held, so it must not call a method of this class that
            // locks, or the panel's thread deadlocks.
            if (++m_definesBegun == m_holdAt && m_onDefineBegun)
                m_onDefineBegun();
        }
    }
}

// Splits the received bytes into frames. The link writes a frame one byte at
// a time, so a frame is handled once all its bytes are in.
void FakeLumo8Panel::process()
{
    for (;;) {
        const int length = frameLength();
        if (length == 0 || m_buffer.size() < length)
            return;
        // Dropping one byte at a time finds the next frame again: for panel 1, the bytes 00 01 F5
        // lose the 00 and then read as a handshake. An unfinished define sequence is given up as
        // well.
        if (length < 0) { // a byte that starts no frame
            m_buffer.remove(0, 1);
            m_state = State::Idle;
            m_defineBegun = false;
            continue;
        }
        const QByteArray frame = m_buffer.left(length);
        m_buffer.remove(0, length);
        m_frames.append(frame);
        handleFrame(frame);
    }
}

// The length of the frame at the head of the buffer; 0 while it cannot be
// told yet, -1 when the head byte starts no frame.
int FakeLumo8Panel::frameLength() const
{
    if (m_buffer.isEmpty())
        return 0;
    switch (m_state) {
    case State::ShakenWaitConfirm:
        return at(m_buffer, 0) == kConfirm ? 1 : -1;
    case State::WaitDefine:
        if (m_shakeCode == kShakeFormula) {
            if (at(m_buffer, 0) != 0xC5)
                return -1;
            // The fourth byte counts what lies between itself and the sum. With 7 there, the frame
            // has 4 + 7 + 2 = 13 bytes.
            return m_buffer.size() < 4 ? 0 : at(m_buffer, 3) + 6;
        }
        if (at(m_buffer, 0) != 0xA5)
            return -1;
        return m_shakeCode == kShakeDevName ? 21 : 55;
    case State::Idle:
        // The second byte tells a handshake from a request, so nothing can be decided on one byte
        // alone.
        if (m_buffer.size() < 2)
            return 0;
        if (isShakeCode(at(m_buffer, 1)))
            return 2;
        return isRequestCommand(at(m_buffer, 1)) ? 4 : -1;
    }
    return -1;
}

void FakeLumo8Panel::handleFrame(const QByteArray& frame)
{
    switch (m_state) {
    case State::Idle:
        if (frame.size() == 2) {
            // Only handshakes addressed to this panel use up the count; the state stays Idle, so
            // the sender can simply try again.
            if (m_ignoredHandshakes > 0 && at(frame, 0) == uchar(m_panelId)) {
                --m_ignoredHandshakes;
                break;
            }
            if (!m_silentHandshake && at(frame, 0) == uchar(m_panelId)) {
                m_shakeCode = at(frame, 1);
                m_state = State::ShakenWaitConfirm;
                answer(QByteArray(1, char(m_panelId)));
            }
        } else {
            handleRequest(frame);
        }
        break;
    case State::ShakenWaitConfirm:
        // frameLength() lets nothing but the confirm byte through in this state, so the frame
        // needs no check.
        m_state = State::WaitDefine;
        break;
    case State::WaitDefine:
        m_state = State::Idle;
        m_defineBegun = false;
        handleDefine(frame);
        break;
    }
}

void FakeLumo8Panel::handleRequest(const QByteArray& frame)
{
    const uchar command = at(frame, 1);
    if (command == 0x1A) { // addressed by the event's panel id, not the link's
        answerLater(cardAnswer());
        return;
    }
    if (at(frame, 0) != uchar(m_panelId))
        return;
    switch (command) {
    case 0x15:
        // A first byte from 0x90 up marks a zone, sent as its number less one: zone 300 is 299, or
        // 0x91 0x2B, and (1 * 256) + 43 + 1 gives 300 again. Below that it is a loop number in
        // decimal digits, followed by a binary address.
        if (at(frame, 2) >= 0x90)
            answerLater(zoneAnswer((at(frame, 2) - 0x90) * 256 + at(frame, 3) + 1));
        else
            answerLater(loopAnswer(fromBcd(at(frame, 2)), at(frame, 3)));
        break;
    case 0x16:
        answerLater(formulaAnswer(fromBcd(at(frame, 2)) * 100 + fromBcd(at(frame, 3))));
        break;
    case 0x1C:
        answerLater(nameAnswer(at(frame, 3)));
        break;
    case 0x28:
        // Four decimal digits in two bytes: 0x12 0x34 gives 1000 + 200 + 34 = 1234, the first
        // record wanted.
        answerLater(logAnswer((at(frame, 2) >> 4) * 1000 + (at(frame, 2) & 0x0F) * 100
                         + fromBcd(at(frame, 3))));
        break;
    default:
        break;
    }
}

void FakeLumo8Panel::handleDefine(const QByteArray& frame)
{
    const int size = frame.size();
    // The end byte and the sum are both checked before anything is stored. Where the sum sits and
    // what it covers depend on the kind of define, which only the handshake code tells.
    bool sumOk = at(frame, size - 1) == kEnd;
    if (m_shakeCode == kShakeFormula)
        sumOk = sumOk && frame.at(size - 2) == sum(frame, 3, size - 3);
    else if (m_shakeCode == kShakeDevName)
        sumOk = sumOk && frame.at(19) == sum(frame, 2, 17);
    else
        sumOk = sumOk && frame.at(53) == sum(frame, 2, 51);
    // A bad frame and a switched-on refusal get the same answer, and the stored data stays as it
    // was.
    if (!sumOk || m_refuseDefines) {
        answerDefine(QByteArray::fromHex("0001bb"));
        return;
    }

    if (m_shakeCode == kShakeFormula) {
        // Formulas are appended, so their order of arrival gives the numbers by which they are
        // read back. Three of the counted bytes come before the data: a count of 7 leaves 4 bytes
        // from offset 7.
        if (at(frame, 2) == 0xF0) // the clear frame
            m_formulas.clear();
        else
            m_formulas.append(Formula{frame.mid(7, at(frame, 3) - 3)});
    } else if (m_shakeCode == kShakeDevName) {
        m_devNames.insert(at(frame, 2), fieldText(frame.mid(3, 15)));
    } else if (at(frame, 2) == 0x80) {
        // Zones share the loop handshake and are told apart by 0x80 in the loop's place. Here the
        // number is sent as it is, not less one as in a request.
        Zone zone;
        zone.zone = at(frame, 3) * 256 + at(frame, 4);
        for (int i = 0; i < 4; ++i)
            zone.property[i] = at(frame, 5 + i);
        zone.note = fieldText(frame.mid(10, 40));
        m_zones.insert(zone.zone, zone);
    } else {
        Device device;
        device.loop = fromBcd(at(frame, 2));
        device.address = at(frame, 3);
        device.code = frame.mid(4, 3);
        device.devType = at(frame, 7);
        device.property = at(frame, 8);
        device.online = at(frame, 9);
        device.note = fieldText(frame.mid(10, 40));
        m_devices.insert(qMakePair(device.loop, device.address), device);
    }
    answerDefine(QByteArray::fromHex("0000bb"));
}

void FakeLumo8Panel::answer(const QByteArray& bytes)
{
    if (m_master >= 0 && !bytes.isEmpty())
        (void)::write(m_master, bytes.constData(), size_t(bytes.size()));
}

void FakeLumo8Panel::answerLater(const QByteArray& bytes)
{
    // Zero means silent, a positive count goes down with each answer, and the initial -1 passes
    // both tests and never runs out.
    if (m_answersLeft == 0)
        return;
    if (m_answersLeft > 0)
        --m_answersLeft;
    if (m_delayMs <= 0) {
        answer(bytes);
        return;
    }
    m_pending.append(qMakePair(std::chrono::steady_clock::now() + std::chrono::milliseconds(m_delayMs), bytes));
}

void FakeLumo8Panel::answerDefine(const QByteArray& bytes)
{
    // Defines are counted here only while a hold is set, refused ones included, so the nth is held
    // whatever its answer.
    if (m_holdAt > 0 && ++m_definesTaken == m_holdAt) {
        m_held = bytes;
        m_holding = true;
        return;
    }
    answerLater(bytes);
}

void FakeLumo8Panel::flushDueAnswers()
{
    QMutexLocker lock(&m_mutex);
    // Only the head of the queue is looked at, so delayed answers leave in the order they were
    // queued.
    while (!m_pending.isEmpty() && m_pending.first().first <= std::chrono::steady_clock::now())
        answer(m_pending.takeFirst().second);
}

// ---------------------------------------------------------------- answers

QByteArray FakeLumo8Panel::loopAnswer(int loop, int address) const
{
    // An address with no device yields a default one, so the request is still answered, with zero
    // fields and a blank note.
    Device device = m_devices.value(qMakePair(loop, address));
    device.loop = loop;
    device.address = address;
    QByteArray a(54, 0);
    a[0] = char(0xA5);
    a[1] = char(loop);
    a[2] = char(address);
    a.replace(3, 3, device.code.left(3).leftJustified(3, '\0'));
    a[6] = char(bcd(device.devType)); // read back as two decimal digits
    a[7] = char(device.property);
    a[8] = 0x01;
    a.replace(9, 40, text(device.note, 40)); // the define's 40 codes
    a[51] = char(device.online);
    a[52] = sum(a, 1, 51);
    a[53] = char(kEnd);
    return a;
}

QByteArray FakeLumo8Panel::zoneAnswer(int number) const
{
    const Zone zone = m_zones.value(number);
    QByteArray a(54, 0);
    a[0] = char(0xA5);
    // The reverse of the sum in handleRequest(): zone 300 gives 0x91 here and 0x2B in the next
    // byte.
    a[1] = char(0x90 + ((number - 1) >> 8));
    a[2] = char((number - 1) & 0xFF);
    for (int i = 0; i < 4; ++i)
        a[4 + i] = char(zone.property[i]);
    a.replace(8, 40, text(zone.note, 40)); // the define's 40 codes
    a[52] = sum(a, 1, 51);
    a[53] = char(kEnd);
    return a;
}

QByteArray FakeLumo8Panel::nameAnswer(int id) const
{
    QByteArray a(21, 0);
    a[0] = char(0xA5);
    a[2] = char(id);
    a.replace(3, 15, text(m_devNames.value(id), 15)); // the define's 15 codes
    a[19] = sum(a, 1, 18);
    a[20] = char(kEnd);
    return a;
}

QByteArray FakeLumo8Panel::formulaAnswer(int number) const
{
    // Numbers start at 1; one outside the list gets a frame without data, whose length byte is
    // then 3.
    const QByteArray data = number >= 1 && number <= m_formulas.size()
        ? m_formulas.at(number - 1).data : QByteArray();
    QByteArray a;
    a.append('H').append(char(0xF2)).append(char(data.size() + 3)).append(char(0xFD));
    a.append(data);
    a.append(sum(a, 2, a.size() - 1));
    a.append(char(kEnd));
    return a;
}

QByteArray FakeLumo8Panel::cardAnswer() const
{
    const int count = m_formulas.size();
    QByteArray a(20, 0);
    a[0] = 'L';
    // The low pair of digits goes first: 123 formulas give 0x23 here and 0x01 in the next byte.
    a[12] = char(bcd(count % 100));
    a[13] = char(bcd((count / 100) % 100));
    a[18] = sum(a, 1, 17);
    a[19] = char(kEnd);
    return a;
}

QByteArray FakeLumo8Panel::logAnswer(int start) const
{
    // At most ten records from the 1-based start; past the end the list is empty and the count
    // byte is 0. Two records make 3 + 18 + 2 = 23 bytes.
    const QList<QByteArray> records = m_log.mid(qMax(0, start - 1), 10);
    QByteArray a;
    a.append('Z').append(char(0)).append(char(records.size()));
    for (const QByteArray& record : records)
        a.append(record);
    a.append(sum(a, 1, a.size() - 1));
    a.append(char(kEnd));
    return a;
}

char FakeLumo8Panel::sum(const QByteArray& bytes, int from, int to)
{
    // Adds the bytes from one index to the other, both included, modulo 256. A total equal to the
    // end byte is replaced, so 0xA0 + 0x1B = 0xBB is sent as 0xB5; checks of incoming defines
    // follow the same rule.
    uchar total = 0;
    for (int i = from; i <= to && i < bytes.size(); ++i)
        total = uchar(total + uchar(bytes.at(i)));
    return char(total == kEnd ? 0xB5 : total);
}

QByteArray FakeLumo8Panel::text(const QString& value, int width)
{
    // Cuts or pads to exactly the given width, because the callers overwrite a field of that size
    // and any other length would shift the bytes after it.
    return value.toLatin1().left(width).leftJustified(width, ' ');
}
