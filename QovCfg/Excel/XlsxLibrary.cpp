#include "Excel/XlsxLibrary.h"

#include <QLibrary>
#include <QMutex>

namespace {
struct State
{
    QMutex mutex;
    QString fileName = QStringLiteral(QOV_XLSXWRITER_SONAME);
    XlsxLibrary functions;
    bool loaded = false;
};

State& state()
{
    static State s;
    return s;
}

template <typename Function>
bool resolve(QLibrary& library, const char* symbol, Function* function, QString* missing)
{
    *function = reinterpret_cast<Function>(library.resolve(symbol));
    if (!*function)
        *missing = QString::fromLatin1(symbol);
    return *function != nullptr;
}

// Loads the library and its functions; the reason it could not otherwise.
QString load(const QString& fileName, XlsxLibrary* functions)
{
    QLibrary library(fileName);
    if (!library.load())
        return QStringLiteral("the spreadsheet library cannot be loaded: %1").arg(library.errorString());
    QString missing;
    if (!resolve(library, "workbook_new_opt", &functions->workbookNewOpt, &missing)
        || !resolve(library, "workbook_add_worksheet", &functions->workbookAddWorksheet, &missing)
        || !resolve(library, "worksheet_write_string", &functions->worksheetWriteString, &missing)
        || !resolve(library, "workbook_set_custom_property_string", &functions->workbookSetCustomPropertyString,
                    &missing)
        || !resolve(library, "workbook_close", &functions->workbookClose, &missing)
        || !resolve(library, "lxw_workbook_free", &functions->workbookFree, &missing)
        || !resolve(library, "lxw_strerror", &functions->errorText, &missing)) {
        library.unload();
        return QStringLiteral("the spreadsheet library %1 lacks %2").arg(library.fileName(), missing);
    }
    // The writer takes over each sheet's temporary file through the
    // library's structures as this program was built with them: another
    // release under the same soname may lay them out otherwise.
    const auto versionId = reinterpret_cast<uint16_t (*)()>(library.resolve("lxw_version_id"));
    if (!versionId || versionId() != LXW_VERSION_ID) {
        const QString found = versionId ? QString::number(versionId()) : QStringLiteral("unknown");
        library.unload();
        return QStringLiteral("the spreadsheet library %1 is release %2, the program was built for %3")
            .arg(library.fileName(), found)
            .arg(LXW_VERSION_ID);
    }
    // The library stays loaded for the rest of the program's life.
    return QString();
}
} // namespace

const XlsxLibrary* XlsxLibrary::get(QString* error)
{
    State& s = state();
    QMutexLocker locker(&s.mutex);
    if (!s.loaded) {
        // A failed load is tried again at the next export.
        const QString reason = load(s.fileName, &s.functions);
        if (!reason.isEmpty()) {
            s.functions = XlsxLibrary();
            if (error)
                *error = reason;
            return nullptr;
        }
        s.loaded = true;
    }
    return &s.functions;
}

void XlsxLibrary::setFileName(const QString& fileName)
{
    State& s = state();
    QMutexLocker locker(&s.mutex);
    s.fileName = fileName;
    s.loaded = false;
}

QString XlsxLibrary::fileName()
{
    State& s = state();
    QMutexLocker locker(&s.mutex);
    return s.fileName;
}
