/*
 * Prepares the application folder for serial tests and builds device rows that set just panel,
 * loop and address.
 */
#include "SerialAppDir.h"

#include "COM/global.h"
#include "Comm/CfgEvent.h"

#include <QFile>

SerialAppDir::SerialAppDir()
{
    CfgEvent::registerMetaTypes();
    if (isValid())
        QFile::remove(filePath(QStringLiteral("QovCode.ini")));
}

QList<QVariant> loopDeviceRows(int panelId, int loop, int first, int last)
{
    QList<QVariant> rows;
    // Both ends count: 1 to 3 gives three rows, and a last below first gives none.
    for (int address = first; address <= last; ++address) {
        DevInfoPtr dev(new DeviceInfo);
        dev->nPanelId = panelId;
        dev->nLoopId = loop;
        dev->nOneCode = address;
        rows << QVariant::fromValue(dev);
    }
    return rows;
}
