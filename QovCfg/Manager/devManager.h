#ifndef DEVMANAGER_H
#define DEVMANAGER_H

#include "Manager/ChangedBinds.h"
#include "Manager/ColumnIndex.h"
#include "Manager/dbManager.h"
#include "COM/global.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The devices of one loop of one controller: rows of DeviceInfo with type 0,
// keyed by their address in decimal. Set the panel type before initData:
// it selects how the three property texts are packed.
class devManager : public dbManager
{
    Q_OBJECT
public:
    devManager();
    ~devManager() override;

    void initData(int panelId, int id) override;

    // The row maps of every loop of a controller, read at once, by loop
    // number; each is what initData loads for its loop. A controller's
    // loops together cost one read instead of one per loop.
    using LoopRows = QHash<int, QMap<QString, QVariant>>;
    LoopRows loadLoops(int panelId);
    // Takes rows of loadLoops as this loop's, as initData would load them.
    void setLoaded(int panelId, int id, const QMap<QString, QVariant>& rows);
    QString getKey(const QSqlQuery& qry) override;
    QVariant getVariant(const QSqlQuery& qry) override;
    WriteResult saveValue(QVariant var) override;
    bool saveValue(QList<EventPtr> list) override;
    bool answerRows(const QList<EventPtr>& events, AnswerRows* rows) override;
    WriteResult setDefault(const QString& string) override;
    QVariantList storedValues(const QVariant& record) const override;

    // The stored rows of a loop as they were when it was copied: what a
    // paste writes, whatever the source loop holds by then.
    struct LoopSnapshot
    {
        int panelId = 0;
        int loopId = 0;
        int panelType = 0;
        QList<QVariantList> rows;   // the columns of snapshotColumns(), by address
        bool isTaken() const { return panelId > 0; }
        QList<int> addresses() const;
        // The zone numbers its devices name, six digits, sorted; Undefined
        // ("000000" or empty) is none.
        QStringList zones() const;
        // How many of its devices name the zone (six digits).
        int devicesNaming(const QString& zone) const;
        // The description of each row, by address.
        QMap<int, QString> descriptions() const;
    };
    // Reads loop `loopId` of controller `panelId`; false when the store
    // refuses, with its reason in `refusal` when given.
    static bool takeSnapshot(int panelId, int loopId, int panelType, LoopSnapshot* out, QString* refusal = nullptr);
    // The zones the snapshot names that no stored zone (shown or hidden) has;
    // false when the store refused the read, with its reason in `refusal`
    // when given.
    static bool unknownZones(const LoopSnapshot& snapshot, QStringList* out, QString* refusal = nullptr);
    // Writes the snapshot's rows over the rows of the same addresses of this
    // manager's loop, in one transaction; the loop's other addresses and the
    // rows' ids stay. False (nothing changed) when the store refused it or
    // the loop lacks an address of the snapshot.
    WriteResult pasteSnapshot(const LoopSnapshot& snapshot);

    // Every column of this loop's stored rows, the row id first: what Back
    // writes again over a paste.
    struct StoredRows
    {
        QStringList columns;        // "id" first
        QList<QVariantList> rows;   // in the order of `columns`
    };
    // False when the store refused the read, with its reason in `refusal`
    // when given.
    bool readStoredRows(StoredRows* out, QString* refusal = nullptr) const;
    // Writes every row back over the row of its id, in one transaction;
    // false (nothing changed) when the store refused or a row is gone.
    WriteResult restoreStoredRows(const StoredRows& stored);
    QVariant deepCopy(QVariant var) override;

    // A device from an uploaded loop define event; *bOk false for any other event.
    DevInfoPtr event2DeviceInfo(EventPtr eventPtr, bool* bOk);

    // Loop devices of a controller, narrowed to a loop (0: all) and a zone
    // ("000000": all), by loop and address.
    static QList<DevInfoPtr> getDevList(int nPanelId, int nLoopId, QString strZone);

    // The three property texts packed into one number, and back, by panel type.
    static int packPropertys(DevInfoPtr info, int nPanelType);
    static QStringList unPackPropertys(int nPropertyNo, int nDevType, int nPanelType);

    // Six digits: longer texts keep their last six, shorter ones are padded with '0'.
    static QString normalizeZone(const QString& zone);

protected:
    void takeColumns(const QSqlRecord& record) override;
    bool notesImportRows() const override { return true; }

private:
    // Stores one device through the prepared UPDATE `update`; its debug line
    // is written when `logLine` is set or the store was refused.
    // `packed` is the value of the packed properties column.
    WriteResult storeDevice(ChangedBinds& update, const QVariant& var, bool logLine, int packed);
    // The packed properties to store for the device: the stored value as it
    // is when it still reads as the device's properties (several values read
    // as the same texts), else the packing of the texts.
    int packedToStore(const DevInfoPtr& info) const;
    // Gives `bind` (position, value) each value the UPDATE binds for the
    // device, its place last.
    template <class Bind>
    void bindDevice(const DeviceInfo& info, int packed, Bind bind) const;
    static void logStore(bool ok, const QSqlQuery& update, const QString& what);
    ChangedBinds prepareUpdate() const;
    void loadModels();
    // The ERP codes of the models whose text is the number's own.
    QSet<int> numberedModels() const;

    QMap<QString, QString> m_models; // model name -> ERP code
    bool m_bModelsLoaded = false;
    ColumnIndex m_columns;
};

#endif // DEVMANAGER_H
