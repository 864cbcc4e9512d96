#include "Manager/deviceTypeManager.h"

#include "COM/config.h"
#include "Comm/DevNameDefineEvent.h"
#include "Comm/PanelText.h"
#include "Comm/QovCodeTable.h"

#include <algorithm>

deviceTypeManager::deviceTypeManager()
    : dbManager(nullptr)
{
}

void deviceTypeManager::initData(int panelId, int id)
{
    Q_UNUSED(panelId)
    Q_UNUSED(id)
    const SysSetXmlInfo info = config::instance()->getSysSetXmlInfo();
    QList<int> codes = info.deviceType.keys();
    std::sort(codes.begin(), codes.end());
    if (m_nPanelType != Lumox_LPCB && codes.size() > SerialPanelTypeCount)
        codes = codes.mid(0, SerialPanelTypeCount);
    for (int code : qAsConst(codes))
        m_mapData.insert(QString::number(code), QVariant::fromValue(info.deviceType.value(code)));
}

DevTypePtr deviceTypeManager::event2DeviceType(EventPtr eventPtr, bool* bOk)
{
    *bOk = false;
    DevTypePtr type(new DeviceType);
    const auto* define = dynamic_cast<const DevNameDefineEvent*>(eventPtr.data());
    if (!define)
        return type;
    *bOk = true;

    const SysSetXmlInfo info = config::instance()->getSysSetXmlInfo();
    const DevTypePtr known = info.deviceType.value(define->m_nId);
    // A type that is not shown (the serial families show only the lowest
    // codes) still starts from the settings' record, so its flags stay.
    // A copy: the records are shared with the settings and the dialog, and an
    // upload the settings file refuses must leave them as they were.
    const DevTypePtr row = m_mapData.value(QString::number(define->m_nId)).value<DevTypePtr>();
    if (row)
        *type = *row;
    else if (known)
        *type = *known;

    type->id = define->m_nId;
    // The serial panels send no event type: the type keeps the one it has.
    const QString eventTypeText = define->m_strEventType.trimmed();
    if (!eventTypeText.isEmpty()) {
        bool number = false;
        const int eventType = eventTypeText.toInt(&number, 10);
        type->uchEventType = static_cast<uchar>((number ? eventType : 0) & 0xFF);
    }
    type->strName = define->m_strName;
    // The picture is the project's own; the panel's picture name is not used.
    type->strPicture = known ? known->strPicture : QStringLiteral("%1").arg(define->m_nId, 2, 10, QLatin1Char('0'));
    return type;
}

dbManager::WriteResult deviceTypeManager::saveValue(QVariant var)
{
    const DevTypePtr type = var.value<DevTypePtr>();
    if (!type)
        return WriteResult();
    SysSetXmlInfo info = config::instance()->getSysSetXmlInfo();
    info.deviceType.insert(type->id, type);
    if (!config::instance()->setSysSetXmlInfo(info)) {
        qWarning() << "deviceTypeManager: device type" << type->id << "not written to the settings file";
        return WriteResult::refused(config::instance()->lastError());
    }
    m_mapData.insert(QString::number(type->id), var);
    return WriteResult();
}

bool deviceTypeManager::saveValue(QList<EventPtr> list)
{
    const QMap<QString, QVariant> mapBefore = m_mapData;
    const SysSetXmlInfo info = config::instance()->getSysSetXmlInfo();
    QovCodeTable table;
    if (PanelText::usesCodeTable(m_nPanelType))
        table.getQovCode();
    int progress = list.size();
    int uploaded = 0;
    int kept = 0;
    for (const EventPtr& event : qAsConst(list)) {
        if (m_bCancel)
            break;
        bool ok = false;
        const DevTypePtr type = event2DeviceType(event, &ok);
        if (!ok)
            continue;
        // A name the answer gives as the family receives the stored one
        // keeps the stored name.
        DevTypePtr before = m_mapData.value(QString::number(type->id)).value<DevTypePtr>();
        if (!before)
            before = info.deviceType.value(type->id);
        bool changed = !before;
        if (before) {
            type->strName = UploadTally::fromAnswer(
                before->strName, PanelText::received(m_nPanelType, PanelText::DevTypeName, before->strName, table),
                type->strName, &changed);
            changed = changed || type->uchEventType != before->uchEventType;
        }
        if (!changed)
            ++kept;
        m_mapData.insert(QString::number(type->id), QVariant::fromValue(type));
        ++uploaded;
        emit sigSendSaveProcess(++progress);
    }
    // The settings file takes the upload whole or not at all.
    const bool stored = save();
    if (stored) {
        setImportStored(uploaded);
        UploadTally tally;
        tally.kept = kept;
        tally.changed = uploaded - kept;
        setUploadTally(tally);
    } else {
        setUploadTally(UploadTally());
        m_mapData = mapBefore;
        qWarning() << "deviceTypeManager: uploaded device types not written to the settings file";
        refuseImport(config::instance()->lastError());
    }
    emit sigRefreshUI();
    return stored;
}

bool deviceTypeManager::save()
{
    SysSetXmlInfo info = config::instance()->getSysSetXmlInfo();
    for (auto it = m_mapData.constBegin(); it != m_mapData.constEnd(); ++it) {
        const DevTypePtr type = it.value().value<DevTypePtr>();
        if (type)
            info.deviceType.insert(it.key().toInt(), type);
    }
    return config::instance()->setSysSetXmlInfo(info);
}
