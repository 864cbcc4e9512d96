#ifndef QSQLITEDRIVERPLUGINEX_H
#define QSQLITEDRIVERPLUGINEX_H

#include <QSqlDriverPlugin>

// Entry point found by Qt's SQL plugin loader under the driver key "QVAULTDB".
class QSqliteDriverPluginEx : public QSqlDriverPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QSqlDriverFactoryInterface" FILE "qvaultdb.json")

public:
    QSqlDriver *create(const QString &key) override;
};

#endif // QSQLITEDRIVERPLUGINEX_H
