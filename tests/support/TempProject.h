#ifndef TEMPPROJECT_H
#define TEMPPROJECT_H

#include "TestSupport.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

class QSignalSpy;

// A temporary program directory holding one new project made from its
// templates (<appDir>/Projects/<name>/), that project open as the current
// one and its database open on the connection the managers use ("QovCfg"),
// for as long as the object lives. Managers must be gone before it is.
class TempProject
{
public:
    explicit TempProject(const QString& name = QStringLiteral("site"));
    ~TempProject();

    bool isValid() const { return m_valid; }
    const TempAppDir& app() const { return m_app; }
    // The project folder, without a trailing slash.
    QString folder() const { return m_folder; }
    QString filePath(const QString& relative) const { return m_folder + QLatin1Char('/') + relative; }

    static QSqlDatabase db();
    // One statement with bound values; false, with the error as a warning, when it fails.
    static bool exec(const QString& sql, const QVariantList& values = {});
    // The first column of the first row as an integer; -1 when the statement
    // fails or gives no row.
    static int scalar(const QString& sql, const QVariantList& values = {});
    // Every row a statement gives, its fields joined by '|'; "<unread>" alone
    // when it fails.
    static QStringList rows(const QString& sql, const QVariantList& values = {});
    // The loops of controller `panelId` that hold devices, in order.
    static QList<int> loopsWithDevices(int panelId);

private:
    TempAppDir m_app;
    QString m_folder;
    bool m_valid = false;
};

// The first argument of every recorded signal, as integers (progress sequences).
QList<int> intArgs(const QSignalSpy& spy);

#endif // TEMPPROJECT_H
