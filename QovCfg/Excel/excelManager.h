#ifndef EXCELMANAGER_H
#define EXCELMANAGER_H

#include "COM/config.h"
#include "COM/global.h"
#include "Excel/ExportLookups.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>

#include <functional>
#include <memory>

class dbManager;
class WzExcel;

// Writes the rows of one tree node's manager into sheets of a workbook
// file: a loop, a key panel, the linkage formulas, the zones, the log or the
// repeaters. Every node of an export adds its sheets to the same workbook,
// which the walk saves once at its end. Each sheet written holds exactly the
// node's rows; a sheet name another panel's data took already gets the
// panel id ("Loop1_P10"). Cells read as the node's table shows them.
class excelManager : public QObject
{
    Q_OBJECT
public:
    explicit excelManager(QObject* parent = nullptr);
    ~excelManager() override;

    void setDbManager(dbManager* manager);
    void setPanelType(int nPanelType);
    // The number of data rows save() reports; 0 for a manager of no sheet kind.
    int getSaveCount();
    // Writes the node's sheets into the file (read first when it exists)
    // and saves it. False when the file cannot be read or written or the
    // node has nothing to export (see errorString()), and after a cancel;
    // the file is then as it was.
    bool save(const QString& fileName);
    // Writes the node's sheets into an open workbook; false after a cancel,
    // and (with errorString()) when what the sheets name could not be read.
    bool writeTo(WzExcel* excel);

    bool isCanceled() const { return m_bCanceled; }
    QString errorString() const { return m_error; }
    // The names of the sheets written, in order.
    QStringList sheetsWritten() const { return m_sheets; }

signals:
    void sigSendSaveProcess(int value);

public slots:
    void sltCanceled();

private:
    // Builds a row from the record under key `key`.
    typedef std::function<QStringList(int key, const QVariant&)> RowBuilder;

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

    // Every field of a device or repeater, in the table's column order; a
    // sheet writes those of its family (DeviceFields).
    QStringList devInfo2QStringList(QSharedPointer<DeviceInfo> dev);
    QStringList hk2QStringList(QSharedPointer<HandKey> key);
    QStringList velaNKey2QStringList(const HandKey& key);
    // The cells the zone table shows in its row `row` for that zone.
    QStringList zone2QStringList(QSharedPointer<ZoneInfo> zone);
    QStringList log2QStringList(QSharedPointer<LogInfo> log);
    QStringList repeater2QStringList(QSharedPointer<RepeaterInfo> repeater);

    QString zoneName(const QString& zoneNo) const;

    int m_nPanelType = Lumox_LPCB;
    dbManager* m_pManager = nullptr;
    WzExcel* m_pExcel = nullptr;        // the workbook written into
    std::unique_ptr<WzExcel> m_ownExcel;    // the one save() opens
    bool m_bCanceled = false;
    // Those of the workbook written into; read by the first node that
    // writes into it.
    ExportLookupsPtr m_lookups;
    int m_nLastValue = 0;       // the progress value reported last
    QStringList m_sheets;
    QString m_error;
    QElapsedTimer m_eventTimer;     // since the events were last let through
};

#endif // EXCELMANAGER_H
