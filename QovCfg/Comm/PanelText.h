#ifndef PANELTEXT_H
#define PANELTEXT_H

#include <QByteArray>
#include <QList>
#include <QString>

class QovCodeTable;

// What a panel family's frames carry of each text the program sends: the
// one definition that the cell editors (entry refusals), To Panel (the
// question before texts would change) and the tests read.
//
// The serial families (VelaN 22, Lumo8 160) put a text into a field of a
// fixed number of bytes, one panel code a character (QovCodeTable); a
// character the code table cannot carry arrives changed, a longer text cut.
// The network family sends the text as it is; its editors keep texts to
// 40 bytes of the panels' character set (CGlobal::getLimitStr).
class PanelText
{
public:
    enum Field {
        DeviceNote = 0,     // a loop device's description
        ZoneName,           // a zone's name
        RepeaterNote,       // a repeater's description
        DevTypeName         // a device type's name
    };

    // The bytes the family's frame holds for the field; -1 when the family
    // does not send the field in a fixed field.
    static int width(int panelType, Field field);
    // The codes of the field that the family's answer to a request gives
    // back (To PC); -1 as width().
    static int answerWidth(int panelType, Field field);
    // True when the family's frames carry texts through the code table.
    static bool usesCodeTable(int panelType);
    // The most a text of the field can hold for the family: the smaller of
    // its define and answer fields (what is sent comes back whole), or for
    // the network family the editors' byte limit.
    static int limit(int panelType, Field field);

    // Why the family cannot take the text whole ("Can not contains ..." or
    // the limit), empty when it can.
    static QString refusal(int panelType, Field field, const QString& text, const QovCodeTable& table);
    // The text the panel gives back after the define frame: encoded, cut
    // or filled to the field, read back as the answers read it (trailing
    // blanks go). The text itself for the network family.
    static QString received(int panelType, Field field, const QString& text, const QovCodeTable& table);

    // The text of a serial family's formula that its define leaves on the
    // panel, as To PC reads it back (the link's own formula conversion both
    // ways). The text itself for other families.
    static QString receivedFormula(int panelType, const QString& text);
    // Why the family's define would not leave the formula's text whole on
    // the panel (no byte form, or one that cuts it), empty when it would:
    // To Panel names such a formula and does not send it, the formula page
    // refuses it. The serial families are judged (the VelaN byte form item by
    // item, a Lumo8 text by its whole bytes, and both by the room their
    // define frame's length byte counts); the network family sends its text
    // as it is.
    static QString formulaRefusal(int panelType, const QString& text);
    // The text the project keeps for a formula the panel answered: `stored`
    // when its define leaves what was answered, else the text as read; for
    // a family that answers a byte form (`bytes`), a text whose define sends
    // those bytes back (`stored` when it does), or else the bytes
    // themselves, kept as they came and marked.
    static QString formulaFromAnswer(int panelType, const QString& stored, const QString& answered,
                                     const QByteArray& bytes);
    // True for a formula text that keeps a panel's bytes no text gives.
    static bool isHeldFormulaBytes(int panelType, const QString& text);

    // The families of the given panel types that take texts best first: the
    // one with the widest fields (the network family before Lumo8 before
    // VelaN). A text a project holds for all of them (a zone name, sent to
    // whichever panel To Panel chooses) follows the first; 0 for none.
    static int widestFamily(const QList<int>& panelTypes);

    // The field's name as the To Panel question lists it.
    static QString fieldName(Field field);

    static const int NetworkBytes = 40;
};

#endif // PANELTEXT_H
