#ifndef DEVTYPEVIEWPROCESS_H
#define DEVTYPEVIEWPROCESS_H

#include "viewProcess.h"

#include <QMap>
#include <QStringList>

// The device type table: a name editor of at most 15 characters and a
// picture choice over the pictures of <appDir>/devico/; the other columns
// have no editor.
class devTypeViewProcess : public viewProcess
{
public:
    using viewProcess::viewProcess;

    void initView(dbManager* pManager) override;
    void initDelegate() override;
    void initCellSize() override;

    // The picture names of a folder: the base name (up to the first dot) of
    // every file whose suffix is exactly "png", by file name ignoring case.
    static QStringList getAllFileName(const QString& path);
    // The picture choice: each name as text and value, mapped to its file.
    static void getPicDelegate(QStringList* texts, QStringList* values, QMap<QString, QString>* images);
};

#endif // DEVTYPEVIEWPROCESS_H
