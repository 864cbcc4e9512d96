/*
 * Reads and writes workbooks through a Python script that stays running as a child process. Each
 * operation goes through runScript(), which sends one line of JSON and blocks until one line comes
 * back. read() stores the script's dump in the members, and the cell and sheet accessors answer
 * from those without asking the script again.
 */
#include "XlsxProbe.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>

namespace {
// The system's Python, where the Debian package puts openpyxl.
const char* const kPython = "/usr/bin/python3";

// The build puts the script beside the test programs.
QString scriptPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/xlsx_probe.py");
}
} // namespace

namespace {
// One Python for the whole test program: starting Python and loading
// openpyxl costs about a second, paid once instead of at every probe.
class ProbeServer : public QObject
{
public:
    explicit ProbeServer(QObject* parent) : QObject(parent)
    {
        // The script's error output goes to the test program's own, which leaves standard output
        // to the answers.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~ProbeServer() override
    {
        // The script sees the end of its input and gets five seconds to finish before it is
        // killed.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }

    // Fills `out` only on success and `error` only on failure.
    bool ask(const QStringList& args, const QByteArray& input, QByteArray* out, QString* error)
    {
        // True at the first question, and again after the process has ended or was killed for not
        // answering.
        if (m_process.state() != QProcess::Running) {
            m_process.start(QString::fromLatin1(kPython), {scriptPath(), QStringLiteral("serve")});
            if (!m_process.waitForStarted(60000)) {
                *error = QStringLiteral("openpyxl failed: %1").arg(m_process.errorString());
                return false;
            }
        }
        const QJsonObject request{{QStringLiteral("args"), QJsonArray::fromStringList(args)},
                                  {QStringLiteral("input"), QString::fromUtf8(input)}};
        // Compact JSON holds no raw line break, since those inside strings are escaped, so the
        // added one marks the end of the request.
        m_process.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        // One read may bring only part of a line. The 60 seconds count for each wait, not for the
        // whole answer.
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(60000)) {
                *error = QStringLiteral("openpyxl failed: %1").arg(m_process.errorString());
                // Left running, it could still send this answer, which the next question would
                // then take as its own.
                m_process.kill();
                m_process.waitForFinished(5000);
                return false;
            }
        }
        const QJsonObject answer = QJsonDocument::fromJson(m_process.readLine()).object();
        if (!answer.value(QStringLiteral("ok")).toBool()) {
            *error = QStringLiteral("openpyxl failed: %1").arg(answer.value(QStringLiteral("error")).toString());
            return false;
        }
        *out = answer.value(QStringLiteral("out")).toString().toUtf8();
        return true;
    }

private:
    QProcess m_process;
};
} // namespace

bool XlsxProbe::runScript(const QStringList& args, QByteArray* out, QString* error, const QByteArray& input)
{
    // Owned by the application object: it ends its Python before the
    // program's statics go.
    static QPointer<ProbeServer> server;
    // The pointer turns null when the application object deletes the server, so a later
    // application object gets a new one.
    if (!server)
        server = new ProbeServer(QCoreApplication::instance());
    return server->ask(args, input, out, error);
}

namespace {
// Values that are not JSON strings become empty texts: a number 5 gives "".
QMap<QString, QString> textMap(const QJsonObject& object)
{
    QMap<QString, QString> map;
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), it.value().toString());
    return map;
}
} // namespace

bool XlsxProbe::read(const QString& path)
{
    // Cleared before the script runs, so a failed read shows no cells of an earlier file. The
    // members filled further down change only when the dump could be parsed.
    m_sheets.clear();
    m_cached.clear();
    QByteArray out;
    if (!runScript({QStringLiteral("dump"), path}, &out, &m_error))
        return false;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(out, &parseError);
    if (doc.isNull()) {
        m_error = parseError.errorString();
        return false;
    }
    for (const QJsonValue& sheet : doc.object().value(QStringLiteral("sheets")).toArray()) {
        QMap<QString, Cell> cells;
        const QJsonObject cellObject = sheet.toObject().value(QStringLiteral("cells")).toObject();
        for (auto it = cellObject.begin(); it != cellObject.end(); ++it) {
            const QJsonArray pair = it.value().toArray();
            // The pair fills Cell in the order of its members; an element missing from the array
            // gives an empty text.
            cells.insert(it.key(), Cell{pair.at(0).toString(), pair.at(1).toString()});
        }
        const QString name = sheet.toObject().value(QStringLiteral("name")).toString();
        // The list keeps the sheets in the order of the dump, while the cached values are looked
        // up by sheet name.
        m_sheets.append({name, cells});
        m_cached.insert(name, textMap(sheet.toObject().value(QStringLiteral("cached")).toObject()));
    }
    m_names = textMap(doc.object().value(QStringLiteral("names")).toObject());
    m_properties = textMap(doc.object().value(QStringLiteral("properties")).toObject());
    m_selected.clear();
    for (const QJsonValue& name : doc.object().value(QStringLiteral("selected")).toArray())
        m_selected << name.toString();
    m_active = doc.object().value(QStringLiteral("active")).toString();
    m_entries.clear();
    for (const QJsonValue& name : doc.object().value(QStringLiteral("entries")).toArray())
        m_entries << name.toString();
    m_sheetIds.clear();
    // JSON numbers are read as doubles, which hold whole numbers exactly up to 2^53.
    for (const QJsonValue& id : doc.object().value(QStringLiteral("sheetIds")).toArray())
        m_sheetIds << qint64(id.toDouble());
    m_pids.clear();
    for (const QJsonValue& id : doc.object().value(QStringLiteral("pids")).toArray())
        m_pids << qint64(id.toDouble());
    return true;
}

QStringList XlsxProbe::sheetNames() const
{
    QStringList names;
    for (const auto& sheet : m_sheets)
        names << sheet.first;
    return names;
}

// An unknown sheet gives an empty map, so row() then returns empty texts and lastRow() returns 0.
QMap<QString, XlsxProbe::Cell> XlsxProbe::cells(const QString& sheet) const
{
    for (const auto& entry : m_sheets) {
        if (entry.first == sheet)
            return entry.second;
    }
    return {};
}

// Rows and columns count from 1: row 2 with 3 columns reads A2, B2 and C2. A cell not in the dump
// gives "", so the list has `columns` entries.
QStringList XlsxProbe::row(const QString& sheet, int row, int columns) const
{
    const QMap<QString, Cell> all = cells(sheet);
    QStringList texts;
    for (int c = 1; c <= columns; ++c)
        texts << all.value(ref(row, c)).text;
    return texts;
}

int XlsxProbe::lastRow(const QString& sheet) const
{
    static const QRegularExpression digits(QStringLiteral("[0-9]+$"));
    int last = 0;
    const QMap<QString, Cell> all = cells(sheet);
    // Every key is looked at because the map sorts them as text, with "A10" before "A9"; "AB12"
    // counts as row 12.
    for (auto it = all.begin(); it != all.end(); ++it)
        last = qMax(last, digits.match(it.key()).captured().toInt());
    return last;
}

bool XlsxProbe::writeSample(const QString& path, QString* error)
{
    QByteArray out;
    return runScript({QStringLiteral("sample"), path}, &out, error);
}

bool XlsxProbe::writeForeign(const QString& path, QString* error)
{
    QByteArray out;
    return runScript({QStringLiteral("foreign"), path}, &out, error);
}

bool XlsxProbe::writeVariant(const QString& kind, const QString& source, const QString& path, QString* error)
{
    QByteArray out;
    return runScript({QStringLiteral("variant"), kind, source, path}, &out, error);
}

QStringList XlsxProbe::variantKinds()
{
    return {QStringLiteral("line breaks"), QStringLiteral("spaces"), QStringLiteral("prefixed namespace"),
            QStringLiteral("CRLF line ends"), QStringLiteral("single quotes, attributes reversed, byte order mark"),
            QStringLiteral("comments holding tags"), QStringLiteral("empty custom properties"), QStringLiteral("UTF-16"),
            QStringLiteral("Strict relation types"), QStringLiteral("custom properties no relation names"),
            QStringLiteral("part names differing in case"), QStringLiteral("two selected sheets"),
            QStringLiteral("ids at 2147483647")};
}

// A failure gives an empty map and its error text is dropped, so compare digests only after
// checking that there are some.
QMap<QString, QString> XlsxProbe::partDigests(const QString& path)
{
    QByteArray out;
    QString error;
    if (!runScript({QStringLiteral("parts"), path}, &out, &error))
        return {};
    return textMap(QJsonDocument::fromJson(out).object());
}

bool XlsxProbe::writePackage(const QString& path, const QList<QPair<QString, QByteArray>>& entries, QString* error)
{
    QJsonArray list;
    // An array of pairs keeps the order of the entries and allows a name twice, which a JSON
    // object would not. The contents travel as UTF-8 text, so bytes that are not valid UTF-8 do
    // not arrive unchanged.
    for (const auto& entry : entries)
        list.append(QJsonArray{entry.first, QString::fromUtf8(entry.second)});
    QByteArray out;
    return runScript({QStringLiteral("pack"), path}, &out, error, QJsonDocument(list).toJson());
}

QString XlsxProbe::ref(int row, int column)
{
    QString letters;
    // Letters count from 1 with no zero digit, hence the c - 1: column 26 gives "Z", and 28 gives
    // "B", then "A" in front, so "AB".
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar('A' + (c - 1) % 26));
    return letters + QString::number(row);
}
