/*
 * Reads zones, models and device types in the constructor; spec() looks a model up by its number
 * written as text, so an unknown number gives null.
 */
#include "Excel/ExportLookups.h"

#include "COM/config.h"
#include "Manager/specManager.h"
#include "Manager/zoneManager.h"

ExportLookups::ExportLookups()
    : m_zones(zoneManager::getZoneMap(&m_zonesUnread)),
      m_specs(new specManager),
      m_devTypes(config::instance()->getSysSetXmlInfo().deviceType)
{
    m_specs->initData(0, 0);
}

ExportLookups::~ExportLookups() = default;

SpecPtr ExportLookups::spec(int nSpec) const
{
    return m_specs->m_mapData.value(QString::number(nSpec)).value<SpecPtr>();
}
