/*
 * Formats device codes for display and tells which types have a day/night setting.
 */
#include "COM/DeviceTexts.h"

#include "COM/global.h"

bool DeviceTexts::hasDayNight(int devType)
{
    return devType == MULTISENSOR || devType == 9 || devType == MULTISENSOR_S || devType == MULTISENSOR_H;
}

QString DeviceTexts::devTypeText(int code, const QString& name)
{
    return padded(code, 2) + QLatin1Char('-') + name;
}

QString DeviceTexts::padded(int value, int width)
{
    // Prepending zeros as below would turn -5 in width 3 into "0-5", so negative numbers are left
    // to arg().
    if (value < 0)
        return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
    QString text = QString::number(value);
    if (text.size() < width)
        text.prepend(QString(width - text.size(), QLatin1Char('0')));
    return text;
}
