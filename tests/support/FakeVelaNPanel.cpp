#include "FakeVelaNPanel.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {
const uchar kRequest = 0x20;
const uchar kData = 0x10;
const uchar kAck = 0x50;
const int kMinFrame = 5;
const int kMaxFrame = 255; // what the one length byte counts
// Well under the program's 350 ms before each frame, well over its 5 ms
// between the bytes of one.
const std::chrono::milliseconds kQuietBeforeFrame(200);
const QByteArray kClearBody = QByteArray::fromHex("00000000f40000000000");

uchar at(const QByteArray& bytes, int i)
{
    return static_cast<uchar>(bytes.at(i));
}
} // namespace

FakeVelaNPanel::FakeVelaNPanel(int panelId)
    : m_id(panelId)
{
}

FakeVelaNPanel::~FakeVelaNPanel()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

bool FakeVelaNPanel::start()
{
    char name[128] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
        return false;
    // The slave stays open here as well, so the master never sees a hang-up
    // while the program has not opened the port yet or between its links.
    termios tio{};
    ::tcgetattr(m_slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(m_slave, TCSANOW, &tio);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_portName = QString::fromLocal8Bit(name);
    m_thread = std::thread([this] { run(); });
    return true;
}

void FakeVelaNPanel::holdDefineAnswer(int n, std::function<void()> started)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holdAt = n;
    m_definesBegun = 0;
    m_definesTaken = 0;
    m_onDefineBegun = std::move(started);
    m_held.clear();
    m_holding = false;
}

void FakeVelaNPanel::releaseHeldAnswer()
{
    QByteArray held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdAt = 0;
        if (m_holding)
            held = m_held;
        m_held.clear();
        m_holding = false;
    }
    reply(held);
}

void FakeVelaNPanel::setDevice(int loop, int address, const Device& device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices.insert({loop, address}, device);
}

bool FakeVelaNPanel::hasDevice(int loop, int address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_devices.contains({loop, address});
}

FakeVelaNPanel::Device FakeVelaNPanel::device(int loop, int address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_devices.value({loop, address});
}

QByteArray FakeVelaNPanel::zoneName(int zone) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_zoneNames.value(zone);
}

QByteArray FakeVelaNPanel::repeaterNote(int number) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_repeaterNotes.value(number);
}

QList<int> FakeVelaNPanel::keys() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_keys.keys();
}

QByteArray FakeVelaNPanel::key(int key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_keys.value(key);
}

void FakeVelaNPanel::setKey(int key, const QByteArray& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keys.insert(key, bytes.left(3));
}

void FakeVelaNPanel::setKeysHeld(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keysHeld = count;
}

void FakeVelaNPanel::setZoneName(int zone, const QByteArray& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_zoneNames.insert(zone, name);
}

void FakeVelaNPanel::setRepeaterNote(int number, const QByteArray& note)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_repeaterNotes.insert(number, note);
}

QByteArray FakeVelaNPanel::devName(int id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_devNames.value(id);
}

void FakeVelaNPanel::setDevName(int id, const QByteArray& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devNames.insert(id, name);
}

void FakeVelaNPanel::setFormulas(const QList<Formula>& formulas)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_formulas = formulas;
}

QList<FakeVelaNPanel::Formula> FakeVelaNPanel::formulas() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_formulas;
}

void FakeVelaNPanel::setLogCount(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logCount = count;
}

void FakeVelaNPanel::setSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_silent = silent;
}

void FakeVelaNPanel::setSilentAfter(int answers)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answersLeft = answers;
}

void FakeVelaNPanel::setAnswerDelay(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delayMs = ms;
}

QList<QByteArray> FakeVelaNPanel::frames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
}

int FakeVelaNPanel::droppedBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dropped;
}

void FakeVelaNPanel::run()
{
    while (!m_stop) {
        flushDueAnswers();
        pollfd pfd{m_master, POLLIN, 0};
        if (::poll(&pfd, 1, 5) <= 0 || !(pfd.revents & POLLIN)) {
            if (pfd.revents & (POLLHUP | POLLERR))
                ::usleep(10000);
            continue;
        }
        char buffer[256];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        m_arrivals.add(buffer, int(n));
        const Clock::time_point now = Clock::now();
        // The program writes an address byte only after a pause of its own:
        // bytes after a quiet line may begin a new frame (the panel sees the
        // address byte's mark parity, which a pseudo-terminal does not carry).
        if (!m_input.isEmpty() && now - m_lastRead >= kQuietBeforeFrame)
            m_frameStart = m_input.size();
        m_lastRead = now;
        m_input.append(buffer, static_cast<int>(n));
        consume();
    }
}

// Takes every complete frame from the input. A byte that cannot begin a
// frame of this panel, or begins one whose sum is wrong, is dropped. A frame
// cut short (the program closed its link while writing it) is dropped once a
// whole frame has come after a quiet line, as the panel restarts on an
// address byte.
void FakeVelaNPanel::consume()
{
    while (!m_input.isEmpty()) {
        const uchar address = at(m_input, 0);
        if (address == m_id && !m_headBegun) {
            // The first byte of a define: the rest is still on the wire.
            m_headBegun = true;
            std::function<void()> begun;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (++m_definesBegun == m_holdAt)
                    begun = m_onDefineBegun;
            }
            if (begun)
                begun();
        }
        if (!isAddress(address)) {
            dropHead(1);
            continue;
        }
        if (m_input.size() < 2)
            return;
        const int length = at(m_input, 1);
        if (length < kMinFrame || length > kMaxFrame) {
            dropHead(1);
            continue;
        }
        if (m_input.size() < length) {
            if (m_frameStart > 0 && isWholeFrameAt(m_frameStart)) {
                dropHead(m_frameStart);
                continue;
            }
            return;
        }
        const QByteArray frame = m_input.left(length);
        if (withSum(frame.left(length - 1)) != frame) {
            dropHead(1);
            continue;
        }
        removeHead(length);
        reply(answer(frame));
    }
}

// The first byte of a define or of a request to this panel.
bool FakeVelaNPanel::isAddress(uchar byte) const
{
    return byte == m_id || byte == uchar(m_id + kRequest);
}

bool FakeVelaNPanel::isWholeFrameAt(int offset) const
{
    if (m_input.size() < offset + 2)
        return false;
    const uchar address = at(m_input, offset);
    const int length = at(m_input, offset + 1);
    if (!isAddress(address) || length < kMinFrame || length > kMaxFrame || m_input.size() < offset + length)
        return false;
    const QByteArray frame = m_input.mid(offset, length);
    return withSum(frame.left(length - 1)) == frame;
}

void FakeVelaNPanel::dropHead(int count)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dropped += count;
    }
    removeHead(count);
}

void FakeVelaNPanel::removeHead(int count)
{
    m_input.remove(0, count);
    m_headBegun = false;
    m_frameStart = m_frameStart > count ? m_frameStart - count : -1;
}

void FakeVelaNPanel::reply(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.append({Clock::now() + std::chrono::milliseconds(m_delayMs), bytes});
}

// One write per answer, as the panel sends it in one burst.
void FakeVelaNPanel::flushDueAnswers()
{
    QList<QByteArray> due;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        while (!m_pending.isEmpty() && m_pending.first().due <= Clock::now())
            due.append(m_pending.takeFirst().bytes);
    }
    for (const QByteArray& bytes : due) {
        const ssize_t written = ::write(m_master, bytes.constData(), static_cast<size_t>(bytes.size()));
        Q_UNUSED(written)
    }
}

QByteArray FakeVelaNPanel::answer(const QByteArray& frame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frames.append(frame);
    if (m_answersLeft == 0)
        m_silent = true;
    else if (m_answersLeft > 0)
        --m_answersLeft;
    if (m_silent)
        return QByteArray();
    if (at(frame, 0) == uchar(m_id + kRequest))
        return answerRequest(frame);
    const QByteArray ack = answerDefine(frame);
    if (m_holdAt > 0 && ++m_definesTaken == m_holdAt) {
        m_held = ack;
        m_holding = true;
        return QByteArray();
    }
    return ack;
}

QByteArray FakeVelaNPanel::withSum(QByteArray bytes)
{
    uchar sum = 0;
    for (const char b : bytes)
        sum = static_cast<uchar>(sum + static_cast<uchar>(b));
    bytes.append(static_cast<char>(sum));
    return bytes;
}

// Data answers: id + 0x10, length, serial, then the fields from byte 3,
// closed by their sum.
QByteArray FakeVelaNPanel::answerRequest(const QByteArray& f)
{
    const char head = static_cast<char>(m_id + kData);
    const char serial = f.at(2);
    QByteArray body;
    switch (at(f, 3)) {
    case 0xD5: { // loop device: loop, address, zone, type, property, note, -, online, -
        const Device d = m_devices.value({at(f, 4), at(f, 5)});
        body = QByteArray() + f.at(4) + f.at(5) + char(d.zone) + char(d.type) + char(d.property)
            + d.note.left(32).leftJustified(32, ' ') + char(0) + char(d.online ? 1 : 0) + char(0);
        break;
    }
    case 0xD6: { // formula: type, byte form
        const int index = at(f, 5) - 1;
        const Formula formula = index >= 0 && index < m_formulas.size() ? m_formulas.at(index) : Formula();
        body = QByteArray(1, char(formula.type)) + formula.bytes;
        QByteArray reply = withSum(QByteArray() + head + char(body.size() + 4) + serial + body);
        if (reply.size() < 15)
            reply.append(QByteArray(15 - reply.size(), '\0')); // the answer's fixed minimum
        return reply;
    }
    case 0xD4: { // card information: byte 9 is the number of formulas
        body = QByteArray(8, '\0');
        body[6] = char(m_formulas.size());
        break;
    }
    case 0xE1: { // log page: up to ten records from the start number
        const int start = at(f, 4) * 256 + at(f, 5);
        const int count = qBound(0, m_logCount - start + 1, 10);
        body = QByteArray(1, char(count));
        for (int k = 0; k < count; ++k)
            body.append(logRecord(start + k));
        break;
    }
    case 0xD7: // zone: number, seven note codes (of the eight a define stores)
        body = QByteArray(1, f.at(5)) + m_zoneNames.value(at(f, 5), QByteArray("Zone   ")).left(7);
        break;
    case 0xD9: // key: key, then the three bytes its define stored (address, loop or zone, kind)
        if (m_keysHeld >= 0 && at(f, 4) > m_keysHeld)
            return QByteArray();
        body = QByteArray(1, f.at(4)) + m_keys.value(at(f, 4), QByteArray() + char(1) + char(1) + char(2));
        break;
    case 0xDB: // repeater: number, eight note codes
        body = QByteArray(1, f.at(4)) + m_repeaterNotes.value(at(f, 4), QByteArray("Repeater"));
        break;
    case 0xDF: // device type name: type, nine codes, a filler
        body = QByteArray(1, f.at(5))
            + m_devNames.value(at(f, 5), QByteArray("Type")).left(9).leftJustified(9, ' ') + char(0);
        break;
    default:
        return QByteArray();
    }
    return withSum(QByteArray() + head + char(body.size() + 4) + serial + body);
}

QByteArray FakeVelaNPanel::logRecord(int number) const
{
    // 12:34 on 26-11, device 1-<number>, type 3, a fire record (0x60)
    QByteArray r = QByteArray::fromHex("12342611");
    r += char(number & 0xFF);
    r += char(1);
    r += char(0);
    r += char(3);
    r += char(0x60);
    r += char(0);
    return r;
}

// Defines are stored and acknowledged with the one byte id + 0x50.
QByteArray FakeVelaNPanel::answerDefine(const QByteArray& f)
{
    const int length = f.size();
    switch (at(f, 3)) {
    case 0xD1:
        if (length == 44) {
            Device d;
            d.zone = at(f, 6);
            d.type = at(f, 7);
            d.property = at(f, 8);
            d.note = f.mid(9, 32);
            m_devices.insert({at(f, 4), at(f, 5)}, d);
        }
        break;
    case 0xD3: // zone: 02, 01, number, eight codes
        if (length == 16)
            m_zoneNames.insert(at(f, 6), f.mid(7, 8));
        break;
    case 0xD8: // key: number, three key bytes
        if (length == 9)
            m_keys.insert(at(f, 4), f.mid(5, 3));
        break;
    case 0xDA: // repeater: number, eight codes
        if (length == 14)
            m_repeaterNotes.insert(at(f, 4), f.mid(5, 8));
        break;
    case 0xDF: // device type name: 01, 02, type, nine codes, 00
        if (length == 18)
            m_devNames.insert(at(f, 6), f.mid(7, 9));
        break;
    case 0xD2: {
        const QByteArray body = f.mid(5, length - 6);
        if (body == kClearBody)
            m_formulas.clear();
        else
            m_formulas.append({at(f, 4), body});
        break;
    }
    default:
        break;
    }
    return QByteArray(1, static_cast<char>(m_id + kAck));
}
