#ifndef FAKEVELANPANEL_H
#define FAKEVELANPANEL_H

#include "ByteArrivals.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

// A VelaN panel on the master side of a pseudo-terminal, on a thread of its
// own. The program opens portName() as its serial port. The panel reads
// frames by their length byte, drops bytes that do not begin a frame with a
// valid sum, and answers from its own data with the panel's layouts, each
// answer in one write. It never uses the program's encoders, so a fault in
// them cannot hide itself.
class FakeVelaNPanel
{
public:
    struct Device
    {
        int zone = 0;
        int type = 0;
        int property = 0;
        QByteArray note;      // panel codes, up to 32
        bool online = true;
    };
    struct Formula
    {
        int type = 0;
        QByteArray bytes;     // the formula's byte form
    };

    explicit FakeVelaNPanel(int panelId);
    ~FakeVelaNPanel();

    // Opens the pseudo-terminal and starts the thread.
    bool start();
    QString portName() const { return m_portName; }

    // The nth define from now on (1: the next one): `started` runs on the
    // panel's thread as its first bytes come in, while the rest of it is
    // still on the wire. The panel takes the define once it is whole, as
    // ever, but holds its answer until releaseHeldAnswer().
    void holdDefineAnswer(int n, std::function<void()> started);
    void releaseHeldAnswer();

    void setDevice(int loop, int address, const Device& device);
    bool hasDevice(int loop, int address) const;
    Device device(int loop, int address) const;
    // The name of a device type, in panel codes; a type without one is
    // answered as "Type".
    void setDevName(int id, const QByteArray& name);
    // Texts stored by defines, in panel codes as the frame carried them
    // (zone names and repeater notes 8 codes, type names 9); empty when none.
    QByteArray zoneName(int zone) const;
    QByteArray repeaterNote(int number) const;
    // A text changed at the panel, in panel codes.
    void setZoneName(int zone, const QByteArray& name);
    void setRepeaterNote(int number, const QByteArray& note);
    QByteArray devName(int id) const;
    // The key numbers a define stored, ascending. A key never defined is
    // answered as starting device 1 of loop 1.
    QList<int> keys() const;
    // The three bytes a define stored for `key` (address, loop or zone,
    // kind); empty when none.
    QByteArray key(int key) const;
    // Key `key` as though a define had stored `bytes` (address, loop or
    // zone, kind): a panel filled without a walk.
    void setKey(int key, const QByteArray& bytes);
    // The panel answers keys 1 to `count` only and leaves a request for any
    // other unanswered (a panel that holds fewer keys); -1 answers every key.
    void setKeysHeld(int count);
    void setFormulas(const QList<Formula>& formulas);
    QList<Formula> formulas() const;
    void setLogCount(int count);
    // A silent panel reads and records frames but answers nothing.
    void setSilent(bool silent);
    // The panel answers this many more frames, then falls silent (a panel
    // lost part way through a read).
    void setSilentAfter(int answers);
    // Every answer goes out this many ms after its frame came in (a slow
    // panel); 0 answers at once.
    void setAnswerDelay(int ms);

    // Every valid frame received, in order.
    QList<QByteArray> frames() const;
    // Bytes dropped because they began no valid frame.
    int droppedBytes() const;
    // Every byte received, when it came off the line.
    QList<ByteArrivals::Byte> arrivals() const { return m_arrivals.bytes(); }

private:
    void run();
    void consume();
    bool isAddress(uchar byte) const;
    bool isWholeFrameAt(int offset) const;
    void dropHead(int count);
    void removeHead(int count);
    QByteArray answer(const QByteArray& frame);
    QByteArray answerRequest(const QByteArray& frame);
    QByteArray answerDefine(const QByteArray& frame);
    QByteArray logRecord(int number) const;
    static QByteArray withSum(QByteArray bytes);
    void reply(const QByteArray& bytes);
    void flushDueAnswers();

    using Clock = std::chrono::steady_clock;
    struct Pending
    {
        Clock::time_point due;
        QByteArray bytes;
    };

    const int m_id;
    int m_master = -1;
    int m_slave = -1;
    QString m_portName;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};

    mutable std::mutex m_mutex;
    QByteArray m_input;
    QMap<QPair<int, int>, Device> m_devices;
    QMap<int, QByteArray> m_devNames;
    QMap<int, QByteArray> m_zoneNames;
    QMap<int, QByteArray> m_repeaterNotes;
    QMap<int, QByteArray> m_keys; // the three key bytes of a define
    int m_keysHeld = -1;
    QList<Formula> m_formulas;
    int m_logCount = 0;
    bool m_silent = false;
    int m_answersLeft = -1; // before it falls silent; -1: no end
    int m_delayMs = 0;
    QList<Pending> m_pending; // answers of a delayed panel, in order
    QList<QByteArray> m_frames;
    ByteArrivals m_arrivals;
    int m_dropped = 0;
    // The define whose answer is held: its number from the hold on, the
    // defines begun and taken since, and the answer once made.
    int m_holdAt = 0;
    int m_definesBegun = 0;
    int m_definesTaken = 0;
    std::function<void()> m_onDefineBegun;
    bool m_headBegun = false; // the frame at the head of the input was counted
    Clock::time_point m_lastRead;
    int m_frameStart = -1; // where bytes after a quiet line begin in the input
    QByteArray m_held;
    bool m_holding = false;
};

#endif // FAKEVELANPANEL_H
