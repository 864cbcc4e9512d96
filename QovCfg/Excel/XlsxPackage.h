#ifndef XLSXPACKAGE_H
#define XLSXPACKAGE_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class QuaZip;

// The zip package of an .xlsx file opened for reading: its parts, the
// relations between them and the sheet list of its workbook.
class XlsxPackage
{
public:
    struct Relation
    {
        QString id;
        QString type;
        QString target;     // a part name inside the package
    };

    struct SheetEntry
    {
        QString name;
        QString relationId;
        QString part;       // empty when the relation names no part
        bool worksheet = false;     // false: a chart sheet or another kind
    };

    explicit XlsxPackage(const QString& path);
    ~XlsxPackage();

    bool open();
    // A part's bytes; false when it is missing or damaged.
    bool part(const QString& name, QByteArray* data);
    // The part names in the order the zip holds them.
    QStringList partNames();
    // Copies a part as it is stored (compressed bytes, time, attributes).
    bool copyRaw(const QString& name, QuaZip* target);
    QuaZip* zip() { return m_zip.get(); }

    // The workbook part and its sheets in order; false with the reason.
    bool readWorkbook(QString* workbookPart, QList<SheetEntry>* sheets, QString* error);
    // The relations of the package itself.
    bool packageRelations(QList<Relation>* relations);

    // "xl/workbook.xml" has its relations in "xl/_rels/workbook.xml.rels".
    static QString relationsPartOf(const QString& part);
    // A relation target as a part name.
    static QString resolveTarget(const QString& sourcePart, const QString& target);
    // External relations are left out.
    static QList<Relation> readRelations(const QByteArray& data, const QString& sourcePart, bool* ok);
    // The texts of the custom document properties by name.
    static QMap<QString, QString> customProperties(const QByteArray& customXml);

    static const QLatin1String OfficeDocumentType;
    static const QLatin1String WorksheetType;
    static const QLatin1String CustomPropertiesType;

private:
    std::unique_ptr<QuaZip> m_zip;
};

#endif // XLSXPACKAGE_H
