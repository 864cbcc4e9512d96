#ifndef SWITCHDBMANAGER_H
#define SWITCHDBMANAGER_H

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// Copies one controller's configuration out of the project database into the
// database file that the panel simulator reads: its rows of ControllerInfo,
// DeviceInfo and KeyInfo, its group table (as GroupInfo) and every zone.
// The source is attached read-only in effect: every statement names the
// schema it works on, so nothing lands in or is dropped from the source.
class switchDBManager : public QObject
{
    Q_OBJECT
public:
    explicit switchDBManager(QObject* parent = nullptr);

    // <appDir>/Panel_Simulator/TovrinData.db
    static QString simulatorDbPath();
    // The connection name of the target database.
    static QString simulatorConnection();

    // Starts a new target file `target` (an old one is deleted) on the
    // connection `connName`.
    bool createTargetDb(const QString& target, const QString& connName);
    void invokeSourceDb(const QString& source);
    void setPanelId(int nID);
    int getSaveCount();
    bool save();
    // `filter` is an SQL condition built from integers only.
    void copyTable(const QString& target, QString source, const QString& filter);

signals:
    void sigSendSaveProcess(int value);

public slots:
    void sltCanceled();

private:
    bool exec(const QString& sql, const QVariant& bound = QVariant());

    int m_nPanelId = 0;
    QString m_strSourcePath;
    QString m_strTargetPath;
    QSqlDatabase m_dbTarget;
};

#endif // SWITCHDBMANAGER_H
