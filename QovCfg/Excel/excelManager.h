#ifndef EXCELMANAGER_H
#define EXCELMANAGER_H

#include "COM/config.h"
#include "COM/global.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>

#include <functional>
#include <memory>

class dbManager;
class specManager;
class WzExcel;

// Writes the rows of one tree node's manager into sheets of a workbook
// file: a loop, a key panel, the linkage formulas, the zones, the log or the
// repeaters. Every node of an export adds its sheets to the same file.
class excelManager : public QObject
{
    Q_OBJECT
public:
    explicit excelManager(QObject* parent = nullptr);
    ~excelManager() override;

    void setDbManager(dbManager* manager);
    void setPanelType(int nPanelType);
    // The number of data rows save() reports.
    int getSaveCount();
    // Writes the node's sheets into the file (read first when it exists).
    // False when the file is no workbook or could not be written; a cancel
    // still saves the rows written so far.
    bool save(const QString& fileName);

signals:
    void sigSendSaveProcess(int value);

public slots:
    void sltCanceled();

private:
    typedef std::function<QStringList(const QVariant&)> RowBuilder;

    void writeExcelRow(int row, QStringList list);
    // Creates (or finds) a sheet, makes it current and writes its header.
    void beginSheet(const QString& name, const QStringList& header);
    void report(int value);
    // The rows of a row map keyed "1" to the row count, in that order.
    void saveNumberedRows(dbManager* manager, const QString& sheet, const QStringList& header,
                          const RowBuilder& build);
    // The count save() ends its progress at: 64 keys for a VelaN key panel.
    int progressTotal();

    void saveLoop(dbManager* manager);
    void saveZcb(dbManager* manager);
    void saveFormula(dbManager* manager);
    void saveZone(dbManager* manager);
    void saveLog(dbManager* manager);
    void saveRepeater(dbManager* manager);

    QStringList devInfo2QStringList(QSharedPointer<DeviceInfo> dev);
    QStringList hk2QStringList(QSharedPointer<HandKey> key);
    QStringList velaNKey2QStringList(const HandKey& key);
    QStringList zone2QStringList(QSharedPointer<ZoneInfo> zone);
    QStringList log2QStringList(QSharedPointer<LogInfo> log);
    QStringList repeater2QStringList(QSharedPointer<RepeaterInfo> repeater);

    QString zoneName(const QString& zoneNo) const;

    int m_nPanelType = Lumox_LPCB;
    dbManager* m_pManager = nullptr;
    std::unique_ptr<WzExcel> m_pExcel;
    bool m_bCanceled = false;
    QMap<QString, QString> m_mapZone;
    QSharedPointer<specManager> m_pSpecManager;
    QHash<int, DevTypePtr> m_hashDevTypes;
    int m_nLastValue = 0;       // the progress value reported last
};

#endif // EXCELMANAGER_H
