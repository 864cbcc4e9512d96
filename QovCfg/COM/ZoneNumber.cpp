/*
 * Words the messages about zones a panel family does not hold. The range text is built from the
 * same limits that fits() tests, so a message names the range that was applied; outsideNote() and
 * refusal() differ in whether they report a list or one number.
 */
#include "COM/ZoneNumber.h"

#include <QCoreApplication>

namespace ZoneNumber {

QString rangeText(int panelType)
{
    const auto six = [](int number) { return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')); };
    return QCoreApplication::translate("ZoneNumber", "%1 to %2").arg(six(First), six(lastOf(panelType)));
}

QString outsideNote(int panelType, const QStringList& numbers, bool download)
{
    const int shown = 10;
    QString list = QStringList(numbers.mid(0, shown)).join(QStringLiteral(", "));
    // With 12 numbers the first ten are listed, followed by "and 2 more".
    if (numbers.size() > shown)
        list = QCoreApplication::translate("ZoneNumber", "%1 and %2 more").arg(list).arg(numbers.size() - shown);
    // The two-string arg() fills both places in one pass, so a "%2" inside the list stays plain
    // text.
    return QCoreApplication::translate("ZoneNumber", "Zone: %1 %2").arg(list, outsideWords(panelType, download));
}

QString outsideWords(int panelType, bool download)
{
    const char* text = download ? "not sent, the panel takes zones %1" : "not asked for, the panel holds zones %1";
    return QCoreApplication::translate("ZoneNumber", text).arg(rangeText(panelType));
}

QString refusal(int panelId, int panelType, const QString& number)
{
    if (fits(panelType, number))
        return QString();
    return QCoreApplication::translate("ZoneNumber", "Controller %1 holds zones %2: its rows cannot name zone %3.")
        .arg(panelId)
        .arg(rangeText(panelType), number);
}

} // namespace ZoneNumber
