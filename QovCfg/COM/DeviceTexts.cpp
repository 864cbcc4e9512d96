#include "COM/DeviceTexts.h"

#include "COM/global.h"

bool DeviceTexts::hasDayNight(int devType)
{
    return devType == MULTISENSOR || devType == 9 || devType == MULTISENSOR_S || devType == MULTISENSOR_H;
}

QString DeviceTexts::devTypeText(int code, const QString& name)
{
    return QStringLiteral("%1-%2").arg(code, 2, 10, QLatin1Char('0')).arg(name);
}
