#ifndef FAKELUMO8PANEL_H
#define FAKELUMO8PANEL_H

#include "ByteArrivals.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// A Lumo8 panel (type 160) on the master side of a pseudo-terminal, served
// by a thread of its own: the link under test opens portName() as its serial
// port. The panel answers requests, handshakes and defines from its own data,
// built from the frame layouts of the protocol rather than from the link's
// encoders, and keeps every frame it received for the test to look at.
//
// Values are kept as the panel shows them: a loop number and a device type
// are numbers, whatever their encoding on the wire.
class FakeLumo8Panel
{
public:
    struct Device {
        int loop = 0;
        int address = 0;
        QByteArray code = QByteArray(3, 0); // zone and local number, three BCD-like bytes
        int devType = 0;
        int property = 0; // a byte, 0 to 255
        int online = 0;
        QString note;
        bool operator==(const Device& o) const
        {
            return loop == o.loop && address == o.address && code == o.code && devType == o.devType
                && property == o.property && online == o.online && note == o.note;
        }
    };
    struct Zone {
        int zone = 0;
        int property[4] = {}; // bytes, 0 to 255
        QString note;
        bool operator==(const Zone& o) const
        {
            return zone == o.zone && note == o.note && property[0] == o.property[0]
                && property[1] == o.property[1] && property[2] == o.property[2]
                && property[3] == o.property[3];
        }
    };
    // One formula as the panel keeps it: the data bytes of its define.
    struct Formula {
        QByteArray data;
        bool operator==(const Formula& o) const { return data == o.data; }
    };

    explicit FakeLumo8Panel(int panelId);
    ~FakeLumo8Panel();

    bool isValid() const { return m_master >= 0; }
    QString portName() const { return m_portName; }
    int panelId() const { return m_panelId; }

    // Behaviour switches.
    void setSilentHandshake(bool silent);
    void setRefuseDefines(bool refuse);
    // The next n handshakes get no reply (a reply lost on the line).
    void ignoreHandshakes(int n);
    // Answers to requests and defines go out this many ms after the frame
    // came in (a slow panel); handshake replies stay immediate.
    void setAnswerDelay(int ms);
    // The panel answers this many more requests or defines, then falls
    // silent (a panel lost part way through a read).
    void setSilentAfter(int answers);

    // The nth define from now on (1: the next one): `started` runs on the
    // panel's thread as its first bytes come in, while the rest of it is
    // still on the wire. The panel takes the define once it is whole, as
    // ever, but holds its answer until releaseHeldAnswer().
    void holdDefineAnswer(int n, std::function<void()> started);
    void releaseHeldAnswer();

    // The panel's data.
    void setDevice(const Device& device);
    void setZone(const Zone& zone);
    void setDevName(int id, const QString& name);
    void setFormulas(const QList<Formula>& formulas);
    void addLogRecord(const QByteArray& nineBytes);
    void clearData();

    QMap<QPair<int, int>, Device> devices() const;
    QMap<int, Zone> zones() const;
    QMap<int, QString> devNames() const;
    QList<Formula> formulas() const;

    // Every frame received, as the panel split them.
    QList<QByteArray> frames() const;
    void clearFrames();
    // Every byte received, when it came off the line.
    QList<ByteArrivals::Byte> arrivals() const { return m_arrivals.bytes(); }
    // Writes bytes that nobody asked for (a late answer).
    void sendRaw(const QByteArray& bytes);

    // Formula data bytes for a text made of hexadecimal digits and the
    // protocol's codes (for example "00101203" "eb" "0020040105").
    static QByteArray hexData(const QString& hex);

private:
    enum class State { Idle, ShakenWaitConfirm, WaitDefine };

    void run();
    void process();
    int frameLength() const;
    void handleFrame(const QByteArray& frame);
    void handleRequest(const QByteArray& frame);
    void handleDefine(const QByteArray& frame);
    void answer(const QByteArray& bytes);
    // An answer to a request or a define, after the panel's delay.
    void answerLater(const QByteArray& bytes);
    // The answer to a define: held when it is the define the test holds.
    void answerDefine(const QByteArray& bytes);
    void flushDueAnswers();
    QByteArray loopAnswer(int loop, int address) const;
    QByteArray zoneAnswer(int zone) const;
    QByteArray nameAnswer(int id) const;
    QByteArray formulaAnswer(int number) const;
    QByteArray cardAnswer() const;
    QByteArray logAnswer(int start) const;
    static char sum(const QByteArray& bytes, int from, int to);
    static QByteArray text(const QString& value, int width);

    const int m_panelId;
    int m_master = -1;
    int m_slave = -1;
    QString m_portName;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;

    mutable QMutex m_mutex;
    QByteArray m_buffer;
    State m_state = State::Idle;
    uchar m_shakeCode = 0;
    bool m_silentHandshake = false;
    bool m_refuseDefines = false;
    int m_ignoredHandshakes = 0;
    int m_delayMs = 0;
    int m_answersLeft = -1; // before it falls silent; -1: no end
    QList<QPair<std::chrono::steady_clock::time_point, QByteArray>> m_pending;
    QMap<QPair<int, int>, Device> m_devices;
    QMap<int, Zone> m_zones;
    QMap<int, QString> m_devNames;
    QList<Formula> m_formulas;
    QList<QByteArray> m_log;
    QList<QByteArray> m_frames;
    ByteArrivals m_arrivals;
    // The define whose answer is held: its number from the hold on, the
    // defines begun and taken since, and the answer once made.
    int m_holdAt = 0;
    int m_definesBegun = 0;
    int m_definesTaken = 0;
    std::function<void()> m_onDefineBegun;
    QByteArray m_held;
    bool m_holding = false;
    bool m_defineBegun = false; // the define under way was counted
};

#endif // FAKELUMO8PANEL_H
