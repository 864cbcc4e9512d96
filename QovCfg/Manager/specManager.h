#ifndef SPECMANAGER_H
#define SPECMANAGER_H

#include "Manager/dbManager.h"
#include "COM/global.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The device model table of a project: <project>/csvconfig/spec_EN.csv.
// Rows are keyed by ERP code (text order); the manager runs no SQL.
class specManager : public dbManager
{
    Q_OBJECT
public:
    specManager();

    // Reads the model file of the project open now (both arguments unused).
    void initData(int panelId, int id) override;
    // Imports the answers of a device model upload: replaces known models.
    bool saveValue(QList<EventPtr> list) override;
    using dbManager::saveValue;

    // Reads <path>/spec_EN.csv from now on instead of the open project's file.
    void setFilePath(const QString& path);
    QString filePath() const { return m_path; }

    // The highest code a device type can have: a range reaches no further.
    static constexpr int MaxDevTypeCode = 255;

    // Normalised items of a list field: empties dropped, "Add New" tail and
    // "User Define" items removed, ranges such as 50-52 expanded. A range
    // beyond the device type codes is left out; `refused` then names it.
    static QStringList unPackList(QStringList list, QString* refused);
    static QStringList unPackList(QStringList list) { return unPackList(list, nullptr); }

    // Why the last read refused the file, naming it and the line; empty after
    // a read that took it. A refused file gives no rows and is never rewritten.
    QString readError() const { return m_strReadError; }

    // Rewrites the model file from the row map; false when it cannot be written
    // (the old file is then kept). With bTrans it reports progress per record.
    bool save(bool bTrans);
    // Why the last save failed.
    QString lastError() const { return m_strLastError; }

    // ERP code of a model name; empty for an unknown name.
    QString name2Erp(const QString& name);

    // The model names of the open project's model file and their ERP codes,
    // as initData would read them now. The file is read again only when it
    // changed since the last such read (FileStamp) or this program rewrote
    // it: an upload looks its model names up once a loop.
    static QMap<QString, QString> currentNames();

    // A Spec from an uploaded model event; *bOk false for any other event.
    SpecPtr event2SpecInfo(EventPtr eventPtr, bool* bOk);

    // The file's exact header line, without its CR LF.
    static const char* const fileHeader;

    // One record as written to the file, LF included.
    static QString recordText(const Spec& spec);

private:
    void readFile();
    bool readRecord(const QString& record, int line);
    static QStringList readListField(QString field, QString* refused);
    static QString writeListField(const QStringList& items);

    QString m_path;
    QString m_strLastError;
    QString m_strReadError;
    bool m_bPathFixed = false;
    QMap<QString, QString> m_map;
};

#endif // SPECMANAGER_H
