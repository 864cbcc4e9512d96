#ifndef CIOCOM_VELAN_H
#define CIOCOM_VELAN_H

#include "Comm/CIOCOM.h"

#include <QList>
#include <QString>
#include <QStringList>

// One item of an extended formula text taken apart.
struct ElementInfo
{
    bool bIn = false;       // a condition item (exactly 9 characters)
    QString strZone;        // characters 1 to 3
    QString strOneCode;     // characters 4 to 6 unless the item counts devices ("S")
    QString strDevNum;      // characters 4 to 6 of an "S" item, "0" for every other kind
    QString strDevType;     // characters 7 and 8
    QString strDelayTime;   // characters 9 and 10 of an effect item
};

// The serial protocol of the VelaN panel family (panel type 22): frames of an
// address byte, length, serial byte, command, data and an 8-bit sum; answers
// begin with the panel id plus 0x10 (data) or plus 0x50 (acknowledgement).
// Formulas travel in a byte form of their own, converted here both ways.
class CIOCOM_VelaN : public CIOCOM
{
    Q_OBJECT
public:
    explicit CIOCOM_VelaN(QObject* parent = nullptr);

    QByteArray clearFormula() override;
    QList<CfgEvent*> String2cfgEvent() override;
    QByteArray cfgEvent2String(CfgEvent* event) override;

    static QString getRecordName(int code);
    static int getRecordType(int code);
    static QString getOperateType(int code);

    // The formula codec: extended formula text <-> byte form.
    static QByteArray formula_string2Array(QString text);
    static QList<QStringList> string2List_in(QString text, int& nMaxCol);
    static QStringList string2List_out(QString text);
    static ElementInfo getElement(QString item);
    static QByteArray translateElement(QString item);
    static QString formula_array2String(QByteArray bytes);
    // The text a formula's define leaves on the panel, as its answer reads
    // back: what the byte form cannot carry is gone. Empty for a text the
    // define sends as a clear.
    static QString formulaAsHeld(const QString& text);

    // Why a define of the text would not leave it whole on the panel (no
    // byte form, one the define would cut or fill, or more bytes than its
    // frame's length byte counts), empty when it would. A text that keeps a
    // panel's own bytes (heldBytesText) is judged by the frame alone.
    static QString formulaRefusal(const QString& text);
    // The byte form a define of the text carries: the codec's, or the kept
    // bytes of a heldBytesText.
    static QByteArray formulaBytes(const QString& text);
    // The text the project keeps for the byte form a panel answered: a text
    // whose define sends exactly those bytes back (`stored` when it sends
    // them, else the codec's reading with the wildcards as the formula page
    // writes them); where the text form has none, the bytes themselves as a
    // heldBytesText.
    static QString formulaText(const QByteArray& bytes, const QString& stored = QString());
    // A panel's bytes that no formula text gives, kept as they came and
    // marked as such: "Panel bytes: F3 01 01 00 00 F4".
    static QString heldBytesText(const QByteArray& bytes);
    // True for such a text; *bytes gets the bytes.
    static bool isHeldBytes(const QString& text, QByteArray* bytes = nullptr);

protected:
    // A define the panel refused is reported as a refusal.
    eumCONNECTERROR answerResult(const CfgEvent* event) const override;

private:
    QByteArray encodeRequest(CfgEvent* event);
    QByteArray encodeDefine(CfgEvent* event);
    QByteArray encodeFormula(CfgEvent* event);
    QByteArray textField(const QString& text, int width);
    // The items of a byte form as text; with `wildcards` the 0xAA of an
    // any-zone item is read as the page's "***" (zone) and "**" (type).
    static QString itemsText(const QByteArray& bytes, bool wildcards);
    // Why the define's frame cannot carry the byte form, empty when it can.
    static QString frameRoomRefusal(const QByteArray& bytes);
    static QByteArray withSum(QByteArray frame);

    QList<CfgEvent*> decodeLoop();
    QList<CfgEvent*> decodeKey();
    QList<CfgEvent*> decodeRepeater();
    QList<CfgEvent*> decodeFormula();
    QList<CfgEvent*> decodeZone();
    QList<CfgEvent*> decodeCardInfo();
    QList<CfgEvent*> decodeDevName();
    QList<CfgEvent*> decodeLog();
    QList<CfgEvent*> decodeAcknowledge();
    CfgEvent* decodeLogRecord(const QByteArray& record);

    bool isDataAnswer() const;
    uchar u(int index) const;
    int s(int index) const;
};

#endif // CIOCOM_VELAN_H
