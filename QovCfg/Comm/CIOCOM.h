#ifndef CIOCOM_H
#define CIOCOM_H

#include "COM/global.h"
#include "Comm/CIODevice.h"
#include "Comm/CfgEvent.h"
#include "Comm/FramePacer.h"
#include "Comm/QovCodeTable.h"
#include "Comm/SerialLine.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QSerialPort>

class ISerialPort;
class QTimer;

// The link to a serial panel (the VelaN family and the Lumo8 panel). It opens
// the port, writes frames with the parity switching and pauses the panels
// need, collects received bytes until the line has been quiet for 10 ms and
// hands them to the protocol's decoder. The frame writer and the answer
// reader are the protocol classes' overrides.
//
// Frames go out byte by byte on timers (FramePacer): sendEventToPanel and
// writeCom return at once, isWriting() holds until the event is out, and
// sigWritten says so. An event sent while the last one is still going out is
// not written (the engine sends it again after its answer period).
class CIOCOM : public CIODevice
{
    Q_OBJECT
public:
    explicit CIOCOM(QObject* parent = nullptr);
    ~CIOCOM() override;

    bool open(QVariant var) override;
    bool isOpen() override;
    bool close() override;
    // Why the last open failed: the port and the system's reason, or the
    // program that holds the port where the system tells it.
    QString openError() const { return m_strOpenError; }
    void sendEventToPanel(CfgEvent* event) override;
    bool isWriting() const override;
    int owedAnswersFor(int limitMs) const override;
    void forgetOwedAnswers() override;

    // The frame that clears a formula on the panel.
    virtual QByteArray clearFormula();
    // Decodes m_recvArray as the answer to m_eventType; the caller owns the events.
    virtual QList<CfgEvent*> String2cfgEvent();
    // Encodes one event as a frame and records its type in m_eventType.
    virtual QByteArray cfgEvent2String(CfgEvent* event);

    // Queues the frame on the line, paced as the family needs.
    void writeCom(QByteArray frame);
    void setParityInfo(QSerialPort::Parity parity);
    QSerialPort::BaudRate getBaudRate();
    void setPort(ISerialPort* port, QSerialPort::BaudRate baud, QSerialPort::Parity parity,
                 QSerialPort::DataBits dataBits, QSerialPort::StopBits stopBits, bool parityOnly);

    // Sum of the bytes [nStart, nEnd) modulo 256 (the whole array when both
    // are 0); on the Lumo8 panel 0xBB, its frame end, is sent as 0xB5.
    static char getSumVerify(QByteArray array, int nStart, int nEnd, eumControllerType type);
    // The Lumo8 answer check: the sum of [nStart, nEnd] at nEnd + 1, 0xBB at nEnd + 2.
    static bool dataVerify(int nStart, int nEnd, eumControllerType type, QByteArray array);
    static char byte2bcd(char value);
    static char String2Byte(QString text);

    QByteArray Description2QovCode(QString text);
    QString QovCode2Description(QByteArray codes);
    void getQovCode();

public slots:
    void readyRead();
    void errorOccurred(QSerialPort::SerialPortError error);
    void eventTimer();

protected:
    // The result an answer is reported with; every answer is a success
    // unless the protocol knows a refusal.
    virtual eumCONNECTERROR answerResult(const CfgEvent* event) const;
    // Queues what puts the event's frame on the line: by default the frame,
    // after which the line owes it an answer.
    virtual void queueEventFrame(CfgEvent* event, const QByteArray& frame);
    // The steps of one frame, paced as the family needs; the parity of the
    // frame is the one set now.
    QList<FramePacer::Step> frameSteps(const QByteArray& frame);
    // The step after which the line owes the frame an answer.
    FramePacer::Step owedStep();

    QSerialPort::BaudRate m_nBaudRate = QSerialPort::Baud9600;
    QSerialPort::Parity m_nParity = QSerialPort::NoParity;
    CfgEvent::Type m_eventType = CfgEvent::Unknown;
    ISerialPort* m_pPort = nullptr;
    QByteArray m_recvArray;
    QTimer* m_pTimer = nullptr;
    FramePacer* m_pPacer = nullptr;
    bool m_bEventData = true;
    QovCodeTable m_codeTable;
    int m_indexFormula = 1;

private:
    QString m_strPortName;
    QString m_strOpenError;
    // A frame of this link's own has gone out: input before that answers an
    // earlier link on the same line.
    bool m_bWritten = false;

    SerialLine& line() const;
    // Input still unread when a frame is written is thrown away: it was an
    // answer to an earlier frame.
    void dropPendingInput();

    QList<FramePacer::Step> velaNFrame(const QByteArray& frame);
    QList<FramePacer::Step> lumo8Frame(const QByteArray& frame);
    // When the line began to drain after a VelaN address byte.
    QElapsedTimer m_drainClock;
};

#endif // CIOCOM_H
