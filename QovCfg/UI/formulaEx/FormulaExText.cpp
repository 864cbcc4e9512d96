/*
 * Converts between the rows of the condition and effect tables and the single text of an extended
 * formula, and keeps the rules for the device codes inside it. compose() and read() are
 * counterparts: a change to the separators or code lengths in one has to be matched in the other.
 * quantity() and applyQuantity() work on the same three characters of a code. The accepted code
 * forms per panel type exist twice, as patterns for the check and as words for the message.
 */
#include "FormulaExText.h"

#include "COM/config.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// Counted from zero: in "S01200305" the characters 4 to 6 are "003", a quantity of 3.
const int kQtyPos = 4;
const int kQtyLen = 3;

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

FormulaExElement element(const QString& code)
{
    FormulaExElement e;
    e.devCode = code;
    e.devQty = FormulaExText::quantity(code);
    e.delayTime = 0;
    return e;
}

} // namespace

// Conditions "G01200705" with "+" and "G01200805" with no relation, action "=" and effect
// "G01200905" with delay 5 give "G01200705+G01200805=G0120090505". In both tables the first row
// without a device ends the reading.
QString FormulaExText::compose(const QList<Cells>& conditions, const QString& action, const QList<Cells>& effects,
                               bool* qualifies)
{
    QString condition;
    for (const Cells& row : conditions) {
        if (row.device.isEmpty())
            break;
        condition += row.device + row.last;
        // A row without a relation is the last condition, even if filled rows follow it.
        if (row.last.isEmpty())
            break;
    }
    QString text = condition + action;
    for (int i = 0; i < effects.size(); ++i) {
        const Cells& row = effects.at(i);
        if (row.device.isEmpty())
            break;
        text += row.device + twoDigits(FormulaText::toInt(row.last));
        // The blank is left out only after the last row of the list. If empty rows follow the last
        // filled one, the text ends in a blank, which the pattern below removes.
        if (i != effects.size() - 1)
            text += QLatin1Char(' ');
    }
    if (qualifies)
        *qualifies = !condition.isEmpty() && text.size() > 2;
    static const QRegularExpression trailing(QStringLiteral("\\s* +$"));
    return text.remove(trailing);
}

void FormulaExText::read(const QString& text, QString* action, QList<FormulaExElement>* conditions,
                         QList<FormulaExElement>* effects)
{
    // "=x" is looked for first because such a text also contains "="; splitting at "=" alone would
    // leave the "x" in front of the first effect code.
    const QString separator = text.contains(QLatin1String("=x")) ? QStringLiteral("=x") : QStringLiteral("=");
    if (action)
        *action = separator;
    conditions->clear();
    effects->clear();
    const QStringList pieces = text.split(separator);
    if (pieces.size() < 2)
        return;

    const QString& causes = pieces.at(0);
    static const QRegularExpression relation(QStringLiteral("[x+]"));
    // split() drops the relation characters, so their positions are tracked: a first code of 9
    // characters has its relation at index 9, and the next code starts at 10. The last code ends
    // at the end of the text and gets an empty relation.
    int start = 0;
    for (const QString& code : causes.split(relation)) {
        FormulaExElement e = element(code);
        const int end = start + code.size();
        e.relation = end < causes.size() ? causes.mid(end, 1) : QString();
        conditions->append(e);
        start = end + 1;
    }

    for (const QString& token : pieces.at(1).split(QLatin1Char(' '))) {
        // A token is its code and a two-digit delay: the pattern codes of the
        // Lumo8 panel have 11 characters, the codes of the VelaN panel 9.
        const int codeLength = (token.size() == 13 || token.size() == 11) ? token.size() - 2 : 8;
        // "G0120070510" has 11 characters and splits into "G01200705" and delay 10; "0120070510"
        // has 10 and is cut after 8.
        FormulaExElement e = element(token.left(codeLength));
        e.delayTime = FormulaText::toInt(token.mid(codeLength, 2));
        effects->append(e);
    }
}

int FormulaExText::quantity(const QString& code)
{
    return code.startsWith(QLatin1Char('S')) ? FormulaText::toInt(code.mid(kQtyPos, kQtyLen)) : 0;
}

QString FormulaExText::applyQuantity(const QString& code, const QString& quantityText)
{
    const int value = FormulaText::toInt(quantityText.trimmed());
    // The field has three digits; a code too short to hold it is no zone code.
    if (value < 1 || value > 999 || code.size() < kQtyPos + kQtyLen
        || !(code.startsWith(QLatin1Char('G')) || code.startsWith(QLatin1Char('S'))))
        return code;
    // With quantity 3, "G01200705" becomes "S01200305": zone and device type stay, and the
    // quantity replaces the number of the single device.
    QString zoneCode = code;
    zoneCode.replace(QLatin1Char('G'), QLatin1Char('S'));
    return zoneCode.replace(kQtyPos, kQtyLen, QStringLiteral("%1").arg(value, kQtyLen, 10, QLatin1Char('0')));
}

bool FormulaExText::isDeviceCode(const QString& code, int panelType)
{
    if (code.isEmpty())
        return true;
    // What the picker composes (a quantity typed turns a "G" code into an
    // "S" code with that quantity); a device type has two digits.
    static const QRegularExpression velaN(QStringLiteral("^(G\\d{8}|S(\\d{3}|\\*{3})\\d{5})$"));
    static const QRegularExpression lumo8(QStringLiteral("^(\\d{8}|[0-9*]{6}001\\d{2})$"));
    static const QRegularExpression other(QStringLiteral("^\\d{8}$"));
    const QRegularExpression& form =
        panelType == CONTROLLER_VelaN ? velaN : (panelType == CONTROLLER_Lumo8 ? lumo8 : other);
    return form.match(code).hasMatch();
}

QString FormulaExText::deviceCodeHint(int panelType)
{
    // These phrases describe the patterns in isDeviceCode() and have to change together with them.
    const char* form = panelType == CONTROLLER_VelaN
                           ? "G and 8 digits (device), or S, a zone of 3 digits or ***, 3 digits of quantity and "
                             "2 of device type"
                           : (panelType == CONTROLLER_Lumo8
                                  ? "8 digits (device), or 6 digits or * followed by 001 and 2 digits of device type"
                                  : "8 digits (device)");
    return QCoreApplication::translate("FormulaExText", "The device code is not valid. Enter %1.")
        .arg(QCoreApplication::translate("FormulaExText", form));
}
