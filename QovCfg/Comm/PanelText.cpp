#include "Comm/PanelText.h"

#include "COM/CGlobal.h"
#include "COM/TextRules.h"
#include "COM/config.h"
#include "Comm/CIOCOM_Lumo8.h"
#include "Comm/CIOCOM_VelaN.h"
#include "Comm/QovCodeTable.h"

#include <QCoreApplication>

namespace {
bool isSerial(int panelType)
{
    return panelType == CONTROLLER_VelaN || panelType == CONTROLLER_Lumo8;
}

// Bytes of each field in the define frames (VelaN, Lumo8).
int serialWidth(int panelType, PanelText::Field field)
{
    const bool velaN = panelType == CONTROLLER_VelaN;
    switch (field) {
    case PanelText::DeviceNote:
        return velaN ? 32 : 40;
    case PanelText::ZoneName:
        return velaN ? 8 : 40;
    case PanelText::RepeaterNote:
        // Lumo8 has no repeater frame: its repeaters keep the editors' limit.
        return velaN ? 8 : -1;
    case PanelText::DevTypeName:
        return velaN ? 9 : 15;
    }
    return -1;
}

// Codes of the field that the family's answer gives back (To PC). Every
// answer carries its define's whole field but the VelaN zone answer, whose
// name is seven codes long.
int serialAnswerWidth(int panelType, PanelText::Field field)
{
    if (panelType == CONTROLLER_VelaN && field == PanelText::ZoneName)
        return 7;
    return serialWidth(panelType, field);
}

QString trimmedRight(const QString& text)
{
    int end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.left(end);
}

QString tr(const char* text)
{
    return QCoreApplication::translate("PanelText", text);
}
} // namespace

int PanelText::width(int panelType, Field field)
{
    return isSerial(panelType) ? serialWidth(panelType, field) : -1;
}

bool PanelText::usesCodeTable(int panelType)
{
    return isSerial(panelType);
}

int PanelText::answerWidth(int panelType, Field field)
{
    return isSerial(panelType) ? serialAnswerWidth(panelType, field) : -1;
}

int PanelText::limit(int panelType, Field field)
{
    const int bytes = width(panelType, field);
    if (bytes < 0)
        return NetworkBytes;
    // What is sent must come back the same: the smaller field holds.
    const int back = answerWidth(panelType, field);
    return back < 0 ? bytes : qMin(bytes, back);
}

QString PanelText::refusal(int panelType, Field field, const QString& text, const QovCodeTable& table)
{
    if (usesCodeTable(panelType)) {
        const QString uncarried = table.uncarried(text);
        if (!uncarried.isEmpty())
            return uncarriedCharsWarning(uncarried);
    }
    const int most = limit(panelType, field);
    if (width(panelType, field) >= 0) {
        // One panel code a character: characters count as bytes.
        if (text.size() > most)
            return tr("Can not be longer than %1 characters").arg(most);
    } else if (CGlobal::getLimitStr(text, most) != text) {
        return tr("Can not be longer than %1 bytes").arg(most);
    }
    return QString();
}

QString PanelText::received(int panelType, Field field, const QString& text, const QovCodeTable& table)
{
    if (!usesCodeTable(panelType) || width(panelType, field) < 0)
        return text;
    const int bytes = limit(panelType, field);
    QByteArray codes = table.Description2QovCode(text).left(bytes);
    codes.append(QByteArray(bytes - codes.size(), ' '));
    return trimmedRight(table.QovCode2Description(codes));
}

QString PanelText::receivedFormula(int panelType, const QString& text)
{
    switch (panelType) {
    case CONTROLLER_VelaN: return CIOCOM_VelaN::formulaAsHeld(text);
    case CONTROLLER_Lumo8: return CIOCOM_Lumo8::formulaAsHeld(text);
    default: return text;
    }
}

QString PanelText::formulaRefusal(int panelType, const QString& text)
{
    switch (panelType) {
    case CONTROLLER_VelaN: return CIOCOM_VelaN::formulaRefusal(text);
    case CONTROLLER_Lumo8: return CIOCOM_Lumo8::formulaRefusal(text);
    default: return QString();
    }
}

QString PanelText::formulaFromAnswer(int panelType, const QString& stored, const QString& answered,
                                     const QByteArray& bytes)
{
    // An answer that came without its bytes (another link's) is its text.
    if (panelType == CONTROLLER_VelaN && !(bytes.isEmpty() && !answered.isEmpty()))
        return CIOCOM_VelaN::formulaText(bytes, stored);
    // The text the define of the stored one leaves on the panel keeps the
    // stored text: what the frame does not carry (a Lumo8 item's letter, a
    // blank) is not lost to an upload.
    return !stored.isEmpty() && receivedFormula(panelType, stored) == answered ? stored : answered;
}

bool PanelText::isHeldFormulaBytes(int panelType, const QString& text)
{
    return panelType == CONTROLLER_VelaN && CIOCOM_VelaN::isHeldBytes(text);
}

int PanelText::widestFamily(const QList<int>& panelTypes)
{
    if (panelTypes.isEmpty())
        return 0;
    for (int type : panelTypes) {
        if (!isSerial(type))
            return type;
    }
    return panelTypes.contains(CONTROLLER_Lumo8) ? int(CONTROLLER_Lumo8) : int(CONTROLLER_VelaN);
}

QString PanelText::fieldName(Field field)
{
    switch (field) {
    case DeviceNote:
        return tr("Device description");
    case ZoneName:
        return tr("Zone name");
    case RepeaterNote:
        return tr("Repeater description");
    case DevTypeName:
        return tr("Device type name");
    }
    return QString();
}
