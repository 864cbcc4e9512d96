#ifndef CIOCOM_LUMO8_H
#define CIOCOM_LUMO8_H

#include "Comm/CIOCOM.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

// The serial protocol of the Lumo8 panel (panel type 160). Requests are
// four-byte frames with mark parity. Every define is announced by a
// handshake (panel id and a code, answered with the panel id, confirmed with
// 0x0F) and then sent with space parity, opened by 0xA5 0xA5 (0xC5 0xC5 for
// formulas) and closed by an 8-bit sum and 0xBB.
class CIOCOM_Lumo8 : public CIOCOM
{
    Q_OBJECT
public:
    // Handshake codes announcing the kind of define that follows.
    enum ShakeCode : uchar {
        ShakeLoopOrZone = 0xF5,
        ShakeDevName = 0xF9,
        ShakeFormula = 0xAA
    };
    static const int ShakeTimeoutMs = 10000;

    explicit CIOCOM_Lumo8(QObject* parent = nullptr);

    QByteArray clearFormula() override;
    QList<CfgEvent*> String2cfgEvent() override;
    QByteArray cfgEvent2String(CfgEvent* event) override;

    static QString getRecordName(int code);
    static int getRecordType(int code);
    static QString getOperateType(int code);

    // The formula text both ways: the content of a define frame from an
    // extended formula text (whitespace already removed), and the text from
    // the data bytes of a formula answer.
    static QString formulaToHexText(const QString& content);
    static QString formulaFromData(const QByteArray& data);
    // The data bytes of a formula's define frame for the content.
    static QByteArray formulaData(const QString& content);
    // The text a formula's define leaves on the panel, as its answer reads
    // back: what the data bytes cannot carry is gone. Empty for a text the
    // define sends as a clear.
    static QString formulaAsHeld(const QString& text);
    // Why a define would not leave the text whole on the panel: an empty
    // one goes as a clear, one character as a define without data, a
    // hexadecimal form of an odd length loses its last digit, a longer one
    // than a frame holds is cut. Empty when it would.
    static QString formulaRefusal(const QString& text);

protected:
    // A define the panel refused is reported as a refusal.
    eumCONNECTERROR answerResult(const CfgEvent* event) const override;
    // A define goes out after its handshake, and only when the panel
    // answered it.
    void queueEventFrame(CfgEvent* event, const QByteArray& frame) override;

private:
    // The count the two-to-a-byte rule takes of a text sent: "21 characters
    // besides the "="".
    static QString charactersBesideSigns(const QString& sent);
    // The handshake code announcing the event's define; 0 for no define.
    static char shakeCode(const CfgEvent* event);
    // The step that waits for the handshake's answer: the panel's id goes
    // on with `confirmed` (the confirmation, the define).
    FramePacer::Rest shakeAnswered(const QList<FramePacer::Step>& confirmed);
    QElapsedTimer m_shakeClock;

    QByteArray encodeRequest(CfgEvent* event);
    QByteArray encodeDefine(CfgEvent* event);
    QByteArray encodeLoopDefine(CfgEvent* event);
    QByteArray encodeZoneDefine(CfgEvent* event);
    QByteArray encodeDevNameDefine(CfgEvent* event);
    QByteArray encodeFormulaDefine(CfgEvent* event);
    QByteArray textField(const QString& text, int width);
    char bcdOrNone(int loopId) const;
    // Appends the sum of the bytes [from, to] and the closing 0xBB.
    static QByteArray closeFrame(QByteArray frame, int from, int to);

    QList<CfgEvent*> decodeLoop();
    QList<CfgEvent*> decodeZone();
    QList<CfgEvent*> decodeDevName();
    QList<CfgEvent*> decodeFormula();
    QList<CfgEvent*> decodeCardInfo();
    QList<CfgEvent*> decodeLog();
    QList<CfgEvent*> decodeAcknowledge();
    QList<CfgEvent*> decodeHandshakeAnswer();
    CfgEvent* decodeLogRecord(const QByteArray& record);

    char link() const;
    uchar u(int index) const;
    int s(int index) const;
};

#endif // CIOCOM_LUMO8_H
