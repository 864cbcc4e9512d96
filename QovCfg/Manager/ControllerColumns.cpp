/*
 * Turns controller rows into records; take() must run on a result's record before id() or read()
 * use the positions.
 */
#include "ControllerColumns.h"

namespace {
// The columns read, in the order of their names in take.
enum Column { ColId, ColType, ColMachineType, ColName, ColDescription };
}

void ControllerColumns::take(const QSqlRecord& record)
{
    // The order must match Column: ColName is 3, so it reads the fourth name.
    m_columns = ColumnIndex(record, {"ControllerID", "ControllerType", "MachineType", "ControllerName", "Description"});
}

QVariant ControllerColumns::id(const QSqlQuery& query) const
{
    return m_columns.value(query, ColId);
}

PanelInfo ControllerColumns::read(const QSqlQuery& query) const
{
    PanelInfo info;
    info.type = static_cast<eumControllerType>(m_columns.toInt(query, ColType));
    // Only the low 8 bits are kept.
    info.machineType = static_cast<uchar>(m_columns.toInt(query, ColMachineType));
    info.name = m_columns.value(query, ColName).toString();
    info.description = m_columns.value(query, ColDescription).toString();
    return info;
}
