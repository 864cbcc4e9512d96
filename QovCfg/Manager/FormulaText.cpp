/*
 * Turns a Formula into one line of text and back. content() writes five pieces parted by "=":
 * inputs, outputs, description, title and lifetime; formulaPart() writes the first two, the
 * relation sign between them supplying the first "=". read() splits at "=" and takes the pieces by
 * position, and fromEvent() hands it the text of a stored event. Within the pieces "+" joins input
 * rows, "x" joins the items of a row and ";" ends an output. The item writers and readers mirror
 * each other field by field, so a change to one form has to be made on both sides.
 */
#include "Manager/FormulaText.h"

#include <QStringList>

namespace {

// Numeric texts of an element are decimal integers; anything else counts as 0.
int num(const QString& text)
{
    return text.toInt(nullptr, 10);
}

QString padded(int value, int width)
{
    return QString("%1").arg(value, width, 10, QChar('0'));
}

// States an output item sets, and the two LED modes.
enum OutputState { OutStop = 6, OutDelayedStart = 7, OutEnable = 8, OutDisable = 9 };
// Kept in the same nState as the OutputState values, so nState can be read only together with
// nDevType.
enum LedMode { LedBlink = 1, LedSteady = 2 };

bool isPanelOutput(int devType)
{
    // A range test: it holds only while the panel's output types lie together between these two in
    // their enum.
    return devType >= FormulaDev_AlarmOutput && devType <= FormulaDev_NAC4;
}

// ---- writer ----

// ",Z1,D1" for a range; the start zone stands in for an end zone of 0.
QString rangePart(const FormulaElement& e)
{
    const int z0 = num(e.strZone0);
    const int z1 = num(e.strZone1);
    const int d1 = num(e.strDevNum1);
    // Both numbers 0 mean no range. With start zone 12, no end zone and end device 9 the result is
    // ",12,9", and endZoneText() turns the repeated 12 back into an empty end zone.
    if (z1 == 0 && d1 == 0)
        return QString();
    return QString(",%1,%2").arg(z1 != 0 ? z1 : z0).arg(d1);
}

QString stepPart(const FormulaElement& e)
{
    if (e.nStep <= 0 && e.nAddition == 0)
        return QString();
    return QString(",%1,%2").arg(e.nStep).arg(e.nAddition);
}

QString inputStateLetter(int formulaType, int state)
{
    // The letter goes straight before the zone, with no comma. An alarm formula marks one state
    // only, a mixed one seven; any other type or state is written without a letter.
    if (formulaType == FormulaType_Alarm)
        return state == DISABLEALARM ? FormulaText::pDISABLEALARM : "";
    if (formulaType != FormulaType_Mix)
        return QString();
    switch (state) {
    case ALARM: return FormulaText::pALARM;
    case FAULT: return FormulaText::pTROUBLE;
    case SWITCH: return FormulaText::pACTION;
    case START: return FormulaText::pSTART;
    case PREALARM: return FormulaText::pPREALARM;
    case DISABLEALARM: return FormulaText::pDISABLEALARM;
    case FARALARM: return FormulaText::pFARALARM;
    default: return QString();
    }
}

QString inputItem(int formulaType, const FEPtr& item)
{
    if (!item)
        return QString();
    const FormulaElement& e = *item;
    const int z0 = num(e.strZone0);
    const int d0 = num(e.strDevNum0);
    // Types below FormulaDev_ZcpKey share the device form: zone 12, devices 5 to 9, gives
    // "12,5,12,9," and then the type.
    if (e.nDevType < FormulaDev_ZcpKey) {
        return inputStateLetter(formulaType, e.nState)
               + QString("%1,%2").arg(z0).arg(d0) + rangePart(e)
               + QString(",%1").arg(e.nDevType) + stepPart(e);
    }
    switch (e.nDevType) {
    case FormulaDev_ZcpKey:
        return QString("%1%2,%3").arg(FormulaText::pZCP).arg(z0).arg(d0);
    case FormulaDev_Button:
        return QString("%1%2").arg(FormulaText::pBUTTON).arg(d0);
    case FormulaDev_InputPoint:
        return FormulaText::pINPUT;
    case FormulaDev_Reset:
        return FormulaText::pRESET;
    case FormulaDev_SelfCheck:
        return FormulaText::pSELFCHECK;
    case FormulaDev_Variable:
        return QString("%1%2").arg(FormulaText::pVariable).arg(z0);
    case FormulaDev_Timer:
        // strDevNum1 comes before strZone1 here; readInput() takes the fields back in this order.
        return QString("%1%2:%3:%4:%5").arg(FormulaText::pTIMER).arg(z0).arg(d0)
            .arg(num(e.strDevNum1)).arg(num(e.strZone1));
    default:
        return QString();
    }
}

QString outputAction(const FormulaElement& e)
{
    // The delay time is written for a delayed start alone; a state not listed is written as
    // enable.
    switch (e.nState) {
    case OutDelayedStart: return e.strDelayTime + FormulaText::pSECOND;
    case OutStop: return FormulaText::pSTOP;
    case OutDisable: return FormulaText::pDISABLE;
    default: return FormulaText::pENABLE;
    }
}

QString outputItem(const FEPtr& item)
{
    if (!item)
        return QString();
    const FormulaElement& e = *item;
    const int z0 = num(e.strZone0);
    const int d0 = num(e.strDevNum0);
    if (e.nDevType < FormulaDev_ZcpKey || isPanelOutput(e.nDevType)) {
        QString text = QString("%1,%2").arg(z0).arg(d0) + rangePart(e)
                       + QString(",%1,").arg(e.nDevType);
        // The blank after the count is where readOutputAction() parts it from the action.
        if (e.nNeighborCount != 0)
            text += QString("%1%2 ").arg(FormulaText::pNEIGHBOR).arg(e.nNeighborCount);
        return text + outputAction(e) + stepPart(e);
    }
    if (e.nDevType == FormulaDev_ZcpLed) {
        return QString("%1%2,%3,%4,%5").arg(FormulaText::pZCP).arg(z0).arg(d0)
            .arg(e.nState == LedBlink ? FormulaText::pBLINK : FormulaText::pSTEADY)
            .arg(e.strDelayTime);
    }
    if (e.nDevType == FormulaDev_Variable)
        return QString("%1%2").arg(FormulaText::pVariable).arg(z0);
    return QString();
}

QString relation(const Formula& lf)
{
    // Restoring comes first: such a formula is written without its linkType. Each sign holds
    // exactly one "=", which read() splits at, and the blank after it ends up in front of the
    // first output.
    if (lf.bCanRestore)
        return " ><= ";
    switch (lf.linkType) {
    case FormulaLinkType_Normal: return " = ";
    case FormulaLinkType_NAND: return " &!= ";
    case FormulaLinkType_NOR: return " |!= ";
    default: return " !!= ";
    }
}

// ---- reader ----

QString zoneText(const QString& field)
{
    const int v = num(field);
    // 12 becomes "000012"; 0, a negative or an unreadable number becomes empty text.
    return v > 0 ? padded(v, 6) : QString();
}

QString numberText(const QString& field)
{
    const int v = num(field);
    return v > 0 ? padded(v, 3) : QString();
}

// The end zone is left empty when the writer repeated the start zone. The
// first output item carries the blank that follows the relation, so the two
// texts are compared without surrounding blanks.
QString endZoneText(const QString& field, const QString& zoneField)
{
    if (field.trimmed() == zoneField.trimmed() || num(field) <= 0)
        return QString();
    return padded(num(field), 6);
}

FEPtr newElement(bool out)
{
    FEPtr e(new FormulaElement);
    e->bOut = out;
    // The readers set these three only when the text has them, so they start at 0.
    e->nNeighborCount = 0;
    e->nStep = 0;
    e->nAddition = 0;
    return e;
}

// State of a device input and the letters its formula type may carry.
int deviceInputState(int formulaType, const QString& item, QStringList* letters)
{
    // `letters` gets every letter the type may carry, found or not, for the caller to strip.
    if (formulaType == FormulaType_Alarm) {
        *letters = QStringList{FormulaText::pDISABLEALARM};
        return item.contains(FormulaText::pDISABLEALARM) ? int(DISABLEALARM) : 0;
    }
    if (formulaType != FormulaType_Mix)
        return 0;
    const QList<QPair<QString, int>> mixStates = {
        {FormulaText::pALARM, ALARM},     {FormulaText::pPREALARM, PREALARM},
        {FormulaText::pFARALARM, FARALARM}, {FormulaText::pDISABLEALARM, DISABLEALARM},
        {FormulaText::pTROUBLE, FAULT},   {FormulaText::pACTION, SWITCH},
        {FormulaText::pSTART, START}};
    int state = 0;
    bool found = false;
    // The loop runs on after a hit so that `letters` is complete; where an item contains several,
    // the first in the table decides the state.
    for (const auto& entry : mixStates) {
        letters->append(entry.first);
        if (!found && item.contains(entry.first)) {
            state = entry.second;
            found = true;
        }
    }
    return state;
}

bool readDeviceInput(int formulaType, const QString& item, FormulaElement& e)
{
    QStringList letters;
    e.nState = deviceInputState(formulaType, item, &letters);
    QString rest = item;
    // The letter sits against the zone number; left in place, it would make num() read the zone as
    // 0.
    for (const QString& letter : letters)
        rest.remove(letter);
    const QStringList f = rest.split(',');
    // Three fields are zone, device and type; five put end zone and end device before the type;
    // seven add step and addition after it.
    if (f.size() != 3 && f.size() != 5 && f.size() != 7)
        return false;
    e.strZone0 = zoneText(f[0]);
    e.strDevNum0 = numberText(f[1]);
    if (f.size() == 3) {
        e.nDevType = num(f[2]);
        return true;
    }
    e.strZone1 = endZoneText(f[2], f[0]);
    e.strDevNum1 = numberText(f[3]);
    e.nDevType = num(f[4]);
    if (f.size() == 7) {
        e.nStep = num(f[5]);
        e.nAddition = num(f[6]);
    }
    return true;
}

// One input item; false rejects the whole formula.
bool readInput(int formulaType, const QString& item, FormulaElement& e)
{
    auto without = [&item](const char* letter) { return QString(item).remove(letter); };
    // A kind is told by its letter anywhere in the item, and the first match wins, so the order of
    // these tests matters when a letter is added. An item with none of them is read as a device.
    if (item.contains(FormulaText::pZCP)) {
        const QStringList f = without(FormulaText::pZCP).split(',');
        if (f.size() < 2)
            return false;
        e.strZone0 = f[0];
        e.strDevNum0 = f[1];
        e.nDevType = FormulaDev_ZcpKey;
        e.nState = HANDKEYPRESS;
    } else if (item.contains(FormulaText::pBUTTON)) {
        // The text holds only the button's number, so the zone gets a fixed value, which
        // inputItem() does not write.
        e.strZone0 = "999999";
        e.strDevNum0 = without(FormulaText::pBUTTON);
        e.nDevType = FormulaDev_Button;
        e.nState = KEYPRESS;
    } else if (item.contains(FormulaText::pTIMER)) {
        const QStringList f = without(FormulaText::pTIMER).split(':');
        if (f.size() >= 4) {
            e.strZone0 = f[0];
            e.strDevNum0 = f[1];
            e.strDevNum1 = f[2];
            e.strZone1 = f[3];
        }
        e.nDevType = FormulaDev_Timer;
        e.nState = SETTIME;
    } else if (item.contains(FormulaText::pRESET)) {
        e.strZone0 = "0";
        e.strDevNum0 = "0";
        e.nDevType = FormulaDev_Reset;
        e.nState = RESET;
    } else if (item.contains(FormulaText::pSELFCHECK)) {
        e.strZone0 = "0";
        e.strDevNum0 = "0";
        e.nDevType = FormulaDev_SelfCheck;
        e.nState = SELFCHECK;
    } else if (item.contains(FormulaText::pINPUT)) {
        e.strZone0 = "900001";
        e.strDevNum0 = "00";
        e.nDevType = FormulaDev_InputPoint;
        e.nState = SWITCH;
    } else if (item.contains(FormulaText::pVariable)) {
        e.strZone0 = without(FormulaText::pVariable);
        e.nDevType = FormulaDev_Variable;
        e.nState = 0;
    } else {
        return readDeviceInput(formulaType, item, e);
    }
    return true;
}

// Skip drops one output and read() goes on; Reject makes it return no formula. Inputs have no
// Skip: one bad input refuses the whole text.
enum class OutputRead { Ok, Skip, Reject };

// The action field of a device output: optional "n<count> ", then the action.
bool readOutputAction(QString action, FormulaElement& e)
{
    if (action.contains(FormulaText::pNEIGHBOR)) {
        action.remove(FormulaText::pNEIGHBOR);
        // With the mark removed, a count of 2 leaves "2 " and the action: pieces[0] is the count,
        // pieces[1] the action.
        const QStringList pieces = action.split(' ');
        e.nNeighborCount = num(pieces[0]);
        if (pieces.size() > 1)
            action = pieces[1];
    }
    // Tested by containment in this order, the delayed start last; what is left once its mark is
    // removed is the delay time.
    if (action.contains(FormulaText::pSTOP)) {
        e.nState = OutStop;
        e.strDelayTime = "0";
    } else if (action.contains(FormulaText::pDISABLE)) {
        e.nState = OutDisable;
        e.strDelayTime = "0";
    } else if (action.contains(FormulaText::pENABLE)) {
        e.nState = OutEnable;
        e.strDelayTime = "0";
    } else if (action.contains(FormulaText::pSECOND)) {
        e.nState = OutDelayedStart;
        e.strDelayTime = action.remove(FormulaText::pSECOND);
    } else {
        return false;
    }
    return true;
}

OutputRead readOutput(const QString& item, FormulaElement& e)
{
    if (item.contains(FormulaText::pZCP)) {
        if (item.size() < 4)
            return OutputRead::Reject;
        const QStringList f = QString(item).remove(FormulaText::pZCP).split(',', Qt::SkipEmptyParts);
        if (f.size() < 4)
            return OutputRead::Reject;
        e.strZone0 = f[0];
        e.strDevNum0 = f[1];
        // Any mode text other than pBLINK counts as steady.
        e.nState = f[2] == FormulaText::pBLINK ? LedBlink : LedSteady;
        e.strDelayTime = f[3];
        e.nDevType = FormulaDev_ZcpLed;
        return OutputRead::Ok;
    }
    if (item.contains(FormulaText::pVariable)) {
        e.strZone0 = QString(item).remove(FormulaText::pVariable);
        e.nDevType = FormulaDev_Variable;
        e.nState = 0;
        return OutputRead::Ok;
    }
    const QStringList f = item.split(',', Qt::SkipEmptyParts);
    // Four fields are zone, device, type and action; six put end zone and end device before the
    // type, which moves the action from index 3 to 5; eight add step and addition after the
    // action.
    if (f.size() != 4 && f.size() != 6 && f.size() != 8)
        return OutputRead::Skip;
    e.strZone0 = zoneText(f[0]);
    e.strDevNum0 = numberText(f[1]);
    int action = 3;
    if (f.size() == 4) {
        e.nDevType = num(f[2]);
    } else {
        e.strZone1 = endZoneText(f[2], f[0]);
        e.strDevNum1 = numberText(f[3]);
        e.nDevType = num(f[4]);
        action = 5;
    }
    if (f.size() == 8) {
        e.nStep = num(f[6]);
        e.nAddition = num(f[7]);
    }
    return readOutputAction(f[action], e) ? OutputRead::Ok : OutputRead::Skip;
}

} // namespace

QString FormulaText::formulaPart(const FormulaPtr& lf)
{
    if (!lf)
        return QString();
    QStringList rows;
    for (const QList<FEPtr>& row : lf->listInItems) {
        QStringList items;
        for (const FEPtr& item : row)
            items << inputItem(lf->type, item);
        rows << items.join("x");
    }
    QString outputs;
    for (const FEPtr& item : lf->listOutItems)
        outputs += outputItem(item) + ";";
    return rows.join("+") + relation(*lf) + outputs;
}

QString FormulaText::content(const FormulaPtr& lf)
{
    if (!lf)
        return QString();
    // read() cuts at each "=", so one inside the description or title would shift the later
    // pieces: "a=b" is written as "ab".
    return formulaPart(lf) + "=" + QString(lf->description).remove('=') + "="
           + QString(lf->title).remove('=') + "=" + QString::number(lf->nLifeTime);
}

FormulaPtr FormulaText::fromEvent(const EventPtr& eventPtr, bool* ok)
{
    if (ok)
        *ok = false;
    const QSharedPointer<FormulaDefineEvent> define = eventPtr.dynamicCast<FormulaDefineEvent>();
    if (!define)
        return FormulaPtr();
    return read(define->m_nPanelId, define->m_nId, define->m_nType, define->m_strContend, ok);
}

FormulaPtr FormulaText::read(int panelId, int id, int type, const QString& content, bool* ok)
{
    // Set first, so that each early return below reports failure.
    if (ok)
        *ok = false;
    const QStringList pieces = content.split('=');
    // Two pieces are enough: a text from formulaPart() alone is read too, with empty description
    // and title and a lifetime of 0.
    if (pieces.size() < 2)
        return FormulaPtr();

    FormulaPtr lf(new Formula);
    lf->nPanelId = panelId;
    lf->nId = id;
    lf->type = static_cast<FormulaType>(type);

    const QString& p0 = pieces[0];
    lf->bCanRestore = p0.contains("><");
    if (p0.contains("&!"))
        lf->linkType = FormulaLinkType_NAND;
    else if (p0.contains("|!"))
        lf->linkType = FormulaLinkType_NOR;
    else if (p0.contains("!!"))
        lf->linkType = FormulaLinkType_NOT;
    else
        lf->linkType = FormulaLinkType_Normal;

    lf->description = pieces.value(2);
    lf->title = pieces.value(3);
    lf->nLifeTime = num(pieces.value(4));

    QString inputs = p0;
    // The sign must go before the split, or it would stay on the last input's final field and
    // num() would read a device type there as 0.
    inputs.remove("><").remove('&').remove('|').remove('!');
    for (const QString& rowText : inputs.split('+')) {
        QList<FEPtr> row;
        for (const QString& itemText : rowText.split('x')) {
            FEPtr e = newElement(false);
            if (!readInput(type, itemText, *e))
                return FormulaPtr();
            row << e;
        }
        lf->listInItems << row;
    }

    // With no outputs this piece is a lone blank, which readOutput() skips by its field count.
    for (const QString& itemText : pieces[1].split(';', Qt::SkipEmptyParts)) {
        FEPtr e = newElement(true);
        const OutputRead result = readOutput(itemText, *e);
        if (result == OutputRead::Reject)
            return FormulaPtr();
        if (result == OutputRead::Ok)
            lf->listOutItems << e;
    }

    // Skipped outputs do not count as failure.
    if (ok)
        *ok = true;
    return lf;
}
