#ifndef EXPORTLOOKUPS_H
#define EXPORTLOOKUPS_H

#include "COM/global.h"

#include <QHash>
#include <QMap>
#include <QSharedPointer>
#include <QString>

class specManager;

// What the rows of an export are looked up in: the zones' names, the device
// models and the device types. Read once for a whole export rather than once
// for every node it writes; nothing edits the project while an export runs.
class ExportLookups
{
public:
    // Reads them from the project open now.
    ExportLookups();
    ~ExportLookups();

    // Zone number to name, as read.
    const QMap<QString, QString>& zones() const { return m_zones; }
    // Why the zones' names could not be read; empty when read.
    QString zonesUnread() const { return m_zonesUnread; }
    // The model of that number; null for one the project does not know.
    SpecPtr spec(int nSpec) const;
    DevTypePtr deviceType(int nType) const { return m_devTypes.value(nType); }

private:
    QString m_zonesUnread;      // before m_zones: the read fills it
    QMap<QString, QString> m_zones;
    QSharedPointer<specManager> m_specs;
    QHash<int, DevTypePtr> m_devTypes;
};

typedef QSharedPointer<const ExportLookups> ExportLookupsPtr;

#endif // EXPORTLOOKUPS_H
