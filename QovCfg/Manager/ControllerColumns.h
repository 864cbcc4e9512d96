#ifndef CONTROLLERCOLUMNS_H
#define CONTROLLERCOLUMNS_H

#include "COM/global.h"
#include "Manager/ColumnIndex.h"

// The columns of ControllerInfo rows as the project and a controller's node
// read them, their positions taken once per result.
class ControllerColumns
{
public:
    void take(const QSqlRecord& record);
    QVariant id(const QSqlQuery& query) const;
    // The row as a record; its id is left 0.
    PanelInfo read(const QSqlQuery& query) const;

private:
    ColumnIndex m_columns;
};

#endif // CONTROLLERCOLUMNS_H
