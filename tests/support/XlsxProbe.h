#ifndef XLSXPROBE_H
#define XLSXPROBE_H

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// A workbook as openpyxl reads it, in a child process: an independent check
// of the files the program writes.
class XlsxProbe
{
public:
    struct Cell
    {
        QString type;   // openpyxl's data type: "s" text, "n" number, "b" boolean ...
        QString text;
    };

    // Reads the file; false (with the reason in error()) when openpyxl cannot.
    bool read(const QString& path);
    QString error() const { return m_error; }

    QStringList sheetNames() const;
    // The cells of a sheet by reference ("A1"); empty for an unknown sheet.
    QMap<QString, Cell> cells(const QString& sheet) const;
    QString text(const QString& sheet, const QString& ref) const { return cells(sheet).value(ref).text; }
    // Row `row` (from 1) of a sheet, columns 1 to `columns`, absent cells empty.
    QStringList row(const QString& sheet, int row, int columns) const;
    // The number of the last row that holds a cell; 0 for an empty sheet.
    int lastRow(const QString& sheet) const;
    // The value a formula cell had when the file was saved, as text.
    QString cached(const QString& sheet, const QString& ref) const
    {
        return m_cached.value(sheet).value(ref);
    }
    // The workbook's defined names and their formulas ("Site!$C$1").
    QMap<QString, QString> definedNames() const { return m_names; }
    // The custom document properties (text ones), from the part a relation
    // names, else from "docProps/custom.xml" in any case.
    QMap<QString, QString> properties() const { return m_properties; }
    // The sheets whose tabs are selected, and the active sheet.
    QStringList selected() const { return m_selected; }
    QString active() const { return m_active; }
    // The zip's entry names in its order, repeated ones repeated.
    QStringList entries() const { return m_entries; }
    // The workbook's sheet ids and the custom properties' ids, in order.
    QList<qint64> sheetIds() const { return m_sheetIds; }
    QList<qint64> propertyIds() const { return m_pids; }

    // Writes a workbook as another program would: sheets "Devices", "Second"
    // and "Third"; Devices A1 a shared string of two formatted runs and a
    // phonetic run reading "Rich text", B1 42, C1 3.5, D1 true, A3 the inline
    // string "plain", C3 -7; Second B2 "two"; Third empty.
    static bool writeSample(const QString& path, QString* error);
    // Writes a workbook made elsewhere: sheet "Site" with A1 the date
    // 2024-03-01, B1 242, C1 =B1*2 with its cached value 484, A2 "bold" in
    // bold, column B 30 wide and a bar chart; the defined name "Total" for
    // Site!$C$1; sheet "Notes" with A1 "keep"; sheet "Zone" with A1 "old
    // zone" and Z500 "stale"; a calculation chain (xl/calcChain.xml).
    static bool writeForeign(const QString& path, QString* error);
    // Writes `source` again with the parts that list its sheets and parts
    // (content types, relations, workbook, custom properties) written as
    // other programs may write them; `kind` is one of variantKinds().
    static bool writeVariant(const QString& kind, const QString& source, const QString& path, QString* error);
    static QStringList variantKinds();
    // Every part of the file by name with a digest of its bytes; empty when
    // the file is no readable zip.
    static QMap<QString, QString> partDigests(const QString& path);
    // Writes a zip of those entries in that order (a name may repeat).
    static bool writePackage(const QString& path, const QList<QPair<QString, QByteArray>>& entries, QString* error);

    // "A1" style reference of a row and column counted from 1.
    static QString ref(int row, int column);

private:
    static bool runScript(const QStringList& args, QByteArray* out, QString* error,
                          const QByteArray& input = QByteArray());

    QList<QPair<QString, QMap<QString, Cell>>> m_sheets;
    QMap<QString, QMap<QString, QString>> m_cached;
    QMap<QString, QString> m_names;
    QMap<QString, QString> m_properties;
    QStringList m_selected;
    QString m_active;
    QStringList m_entries;
    QList<qint64> m_sheetIds;
    QList<qint64> m_pids;
    QString m_error;
};

#endif // XLSXPROBE_H
