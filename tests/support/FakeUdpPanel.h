#ifndef FAKEUDPPANEL_H
#define FAKEUDPPANEL_H

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QSharedPointer>
#include <QStringList>

class QLockFile;
class QThread;
class FakeUdpPanelWorker;

// A network fire panel (type 241) on a worker thread, for link and transfer
// tests. It binds 0.0.0.0:8092 and speaks the datagram text protocol
// "@serial#panel#type#field$field..." with its own reader and writer, so a
// fault in the program's event classes cannot hide itself.
//
// It keeps its own copy of panel data as field lists, in the field layout of
// the define events: defines sent to it are stored (and acknowledged with a
// heartbeat of status 0), requests are answered from the stored records:
// most ask for a range of numbers, device names for a number of types from
// a first type code on (the codes have gaps).
class FakeUdpPanel
{
public:
    enum Mode {
        Normal,          // answers everything
        Silent,          // answers nothing, not even the search
        NotInMaintain,   // answers the search with status 1
        Refuse,          // answers the search, then every define/request with status 4
        WrongSerial,     // answers carry a serial number that was never sent
        WrongPanelId     // answers carry another panel id
    };

    static const quint16 PanelPort = 8092;
    // A search window that holds this panel's answers on loopback: tests of
    // what a walk does with the panel it found need not wait out the
    // program's 3 s at every search (CIOUDP::setSearchWindowMs).
    static const int QuickSearchMs = 500;
    static const quint16 LinkPort = 8093;

    explicit FakeUdpPanel(int panelId = 1);
    ~FakeUdpPanel();

    // Binds the panel port on the worker thread; false when that fails.
    bool start();
    void stop();

    int panelId() const;
    void setMode(Mode mode);
    // n answers (search answers included) are not sent, after the next
    // `after` answers went out.
    void dropAnswers(int n, int after = 0);
    // Every search heartbeat is answered, after the real answer, with a
    // heartbeat of status 0 whose serial number belongs to no search of the
    // link (the late answer of an earlier run).
    void setStraySearchAnswer(bool on);
    // Every search heartbeat is answered this many times (duplicates).
    void setSearchRepeats(int n);
    // A further panel that answers every search heartbeat from another
    // loopback address with the given status.
    void addSearchVoice(const QHostAddress& from, int panelId, int status);

    // Panel data. Records are keyed by the define type and their key fields.
    void putRecord(int defineType, const QStringList& fields);
    // A record answered where record `number` is asked for, whatever number
    // its own fields give (a panel that answers for a row that is no row).
    void putRecordAt(int defineType, int number, const QStringList& fields);
    QList<QStringList> records(int defineType) const;
    void clearRecords();
    // The five card slots and the key panel count of the card info answer.
    void setCards(const QList<int>& cards, int zcbCount);
    QList<int> cardSlots() const;
    int zcbCount() const;

    // Every datagram received, as text, in arrival order.
    QStringList receivedTexts() const;
    QList<QHostAddress> receivedFrom() const;
    void clearReceived();

    // Sends raw bytes from another loopback address to the link's port.
    void sendFrom(const QHostAddress& from, const QByteArray& datagram, quint16 toPort = LinkPort);

    // The ports are fixed, and test programs of several build trees may run
    // at once: every test program that uses them holds this lock of its
    // network namespace (the machine's, unless run by qov_privatenet) for
    // its whole run. Null when it could not be taken in time or a
    // port is held by another program; lockError() then says which.
    static QSharedPointer<QLockFile> lockPorts(int timeoutMs = 240000);
    // Takes the lock file `path`. A file whose holder is gone, or that no
    // one holds (empty, left by a crash), is taken over at once; a live
    // holder is waited for up to `timeoutMs` with one warning line saying
    // so. Null, with `error` saying why, when it cannot be had.
    static QSharedPointer<QLockFile> lockFile(const QString& path, int timeoutMs, QString* error);
    static QString lockError();
    // Which port another program holds, as the failure text; empty when both are free.
    static QString portsInUse();

    // The text layout, written independently of the program's events.
    static QString escapeField(const QString& field);
    static QString unescapeField(const QString& field);
    static QString eventText(int serial, int panelId, int type, const QStringList& fields);

private:
    friend class FakeUdpPanelWorker;

    struct Voice {
        QHostAddress from;
        int panelId;
        int status;
    };

    // Runs on the worker thread: the answers to one received datagram.
    QList<QByteArray> answersFor(const QString& text, const QHostAddress& sender,
                                 QList<QPair<QHostAddress, QByteArray>>* voiceAnswers);
    QList<QByteArray> answerOne(int serial, int type, const QStringList& fields);
    QStringList cardInfoFields() const;
    QList<QStringList> recordsInRange(int defineType, int scope, int first, int count) const;
    QList<QStringList> deviceNames(int firstCode, int count) const;
    void storeDefine(int type, const QStringList& fields);
    QByteArray makeAnswer(int serial, int type, const QStringList& fields);
    bool takeDrop();

    mutable QMutex m_mutex;
    int m_nPanelId;
    Mode m_mode = Normal;
    int m_nDrops = 0;
    int m_nDropAfter = 0;
    bool m_bStray = false;
    int m_nSearchRepeats = 1;
    QList<Voice> m_voices;
    // define type -> (scope, number) -> fields
    QMap<int, QMap<QPair<int, int>, QStringList>> m_records;
    QList<int> m_slots;
    int m_nZcbCount = 0;
    QStringList m_received;
    QList<QHostAddress> m_receivedFrom;

    QThread* m_thread = nullptr;
    FakeUdpPanelWorker* m_worker = nullptr;
};

#endif // FAKEUDPPANEL_H
