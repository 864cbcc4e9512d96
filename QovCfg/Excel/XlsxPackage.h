#ifndef XLSXPACKAGE_H
#define XLSXPACKAGE_H

#include <QByteArray>
#include <QHash>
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

    // The kinds of relation the program looks for; each has a transitional
    // and a Strict type.
    enum RelationKind { OfficeDocument, Worksheet, CustomProperties, CalcChain, SharedStrings };

    explicit XlsxPackage(const QString& path);
    ~XlsxPackage();

    // False, with the reason, for a file that is no zip or a zip the
    // package format does not allow (two entries of one part name, in any case).
    bool open(QString* error = nullptr);
    // A part's bytes; false when it is missing or damaged.
    bool part(const QString& name, QByteArray* data);
    // The part names in the order the zip holds them.
    QStringList partNames();
    // The name of the entry that holds the part (part names compare without
    // regard to case); empty when there is none.
    QString entryName(const QString& part);
    // Copies a part as it is stored (compressed bytes, time, attributes).
    bool copyRaw(const QString& name, QuaZip* target);
    QuaZip* zip() { return m_zip.get(); }

    // The workbook part and its sheets in order; false with the reason.
    bool readWorkbook(QString* workbookPart, QList<SheetEntry>* sheets, QString* error);
    // The relations of the package itself.
    bool packageRelations(QList<Relation>* relations);
    // The custom properties part: the first that a relation of its type
    // names and the package holds, else the part "docProps/custom.xml"
    // (`named` false) when the package holds one; false when there is none.
    bool customPropertiesPart(QString* part, bool* named = nullptr);

    // "xl/workbook.xml" has its relations in "xl/_rels/workbook.xml.rels".
    static QString relationsPartOf(const QString& part);
    // The reverse: the part whose relations a ".rels" part holds (empty for
    // the package's own, "_rels/.rels"); false for a name of no relations part.
    static bool sourceOfRelations(const QString& relationsPart, QString* source);
    // Whether a relation type is of that kind, in either form.
    static bool isType(const QString& type, RelationKind kind);
    // The type of that kind in the form the package uses: the Strict one
    // when its main document relation is Strict.
    static QString relationType(RelationKind kind, bool strict);
    static bool isStrictType(const QString& type);
    // A part name as the package format compares it: without regard to
    // case, percent escapes decoded, no leading slash.
    static QString partKey(const QString& name);
    // A relation target as a part name.
    static QString resolveTarget(const QString& sourcePart, const QString& target);
    // External relations are left out.
    static QList<Relation> readRelations(const QByteArray& data, const QString& sourcePart, bool* ok);
    // The texts of the custom document properties by name.
    static QMap<QString, QString> customProperties(const QByteArray& customXml);

private:
    std::unique_ptr<QuaZip> m_zip;
    QStringList m_names;                // in the order of the zip
    QHash<QString, QString> m_entries;  // entry names by partKey()
};

#endif // XLSXPACKAGE_H
