/*
 * Keeps one workbook file as an XlsxBook in memory: open() fills the book through XlsxReader or
 * starts it with one sheet, and the sheet and cell methods then change only that book. The save
 * methods hand it to the writer together with m_source, the path it was read from, so that
 * unchanged sheets can be carried over. Cell access needs open() and then a chosen sheet, because
 * open() leaves m_nCurrentSheet at -1. Sheet positions inside the class count from 0, rows and
 * columns from 1.
 */
#include "Excel/WzExcel.h"

#include "Excel/XlsxReader.h"
#include "Excel/XlsxSaveJob.h"
#include "Excel/XlsxWriter.h"

#include <QDebug>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kFirstSheet = QStringLiteral("Sheet1");

// The file a path names, links followed (also a link to a file not made yet).
QString resolvedPath(const QString& path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    // The limit ends a ring of links, such as a to b to a, which would otherwise loop for ever;
    // after 40 hops the path reached so far is taken.
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return current;
        current = info.symLinkTarget();
    }
    return current;
}

// Mode 444 counts as read-only also for a user whom the system lets write
// anyway (root): the owner of the file said so.
bool isReadOnly(const QString& path)
{
    struct stat st;
    const QByteArray name = QFile::encodeName(path);
    // A file that cannot be looked up, such as one not made yet, does not count as read-only, so a
    // new workbook can be saved there.
    if (::stat(name.constData(), &st) != 0)
        return false;
    // 0222 are the write bits of owner, group and others: mode 0444 leaves 0 and is read-only at
    // once, while 0644 leaves 0200 and access() decides for the current user.
    return (st.st_mode & 0222) == 0 || ::access(name.constData(), W_OK) != 0;
}
} // namespace

WzExcel::WzExcel() = default;

WzExcel::WzExcel(const QString& fileName) : fileName(fileName) {}

WzExcel::~WzExcel()
{
    release();
}

void WzExcel::setFileName(QString name)
{
    fileName = name;
}

bool WzExcel::open(bool visible, bool displayAlerts)
{
    Q_UNUSED(visible)
    Q_UNUSED(displayAlerts)
    release();
    // release() keeps the last error, so it is cleared here; each failing return below leaves the
    // object closed, since isOpened is set last.
    m_error.clear();
    if (fileName.isEmpty())
        return fail(QStringLiteral("the file name is empty"));
    const QString path = resolvedPath(fileName);
    const QFileInfo target(path);
    if (target.isDir())
        return fail(QStringLiteral("%1 is a folder").arg(fileName));
    if (target.exists() && isReadOnly(path))
        return fail(QStringLiteral("%1 is read-only").arg(fileName));
    if (target.exists() && !m_bReplace) {
        QString error;
        if (!XlsxReader::read(path, m_book, &error))
            return fail(QStringLiteral("%1 is no workbook that can be read (%2)").arg(fileName, error));
        // Only a book that was read gets a source. One that replaces an existing file has none, so
        // nothing of the old file is carried into it.
        m_source = path;
        m_bNewBook = false;
    } else {
        m_book.addSheet(kFirstSheet);
        m_bNewBook = true;
    }
    isOpened = true;
    return true;
}

bool WzExcel::setVisible(bool visible)
{
    Q_UNUSED(visible)
    return checkOpen("set visible");
}

QStringList WzExcel::sheetNames() const
{
    QStringList names;
    for (int i = 0; i < m_book.sheetCount(); ++i)
        names << m_book.sheetName(i);
    return names;
}

bool WzExcel::setCurrentWorkSheet(const QString& sheetName)
{
    if (!checkOpen("choose the current sheet"))
        return false;
    // With no sheets the current one stays -1, and checkSheet() goes on refusing cell access.
    if (m_book.sheetCount() == 0)
        return true;
    const int index = sheetName.isNull() ? -1 : m_book.indexOf(sheetName);
    m_nCurrentSheet = index >= 0 ? index : 0;
    return true;
}

bool WzExcel::createWorkSheet(const QString& sheetName)
{
    if (!checkOpen("create a sheet"))
        return false;
    // addSheet() would refuse a taken name too; asking first lets the log tell a taken name from
    // an invalid one.
    if (m_book.indexOf(sheetName) >= 0) {
        qDebug().noquote() << "Create sheet failed: a sheet" << sheetName << "exists already";
        return false;
    }
    if (!m_book.addSheet(sheetName)) {
        qDebug().noquote() << "Create sheet failed: invalid sheet name" << sheetName;
        return false;
    }
    return true;
}

bool WzExcel::clearWorkSheet(const QString& sheetName)
{
    if (!checkOpen("clear a sheet"))
        return false;
    return m_book.clearSheet(m_book.indexOf(sheetName));
}

QString WzExcel::claimWorkSheet(const QString& sheetName, int panelId)
{
    if (!checkOpen("claim a sheet"))
        return QString();
    QString name = sheetName;
    const int index = m_book.indexOf(name);
    const int owner = m_book.sheetPanel(name);
    // "Zones" holding data of panel 1 and claimed for panel 2 becomes "Zones_P2"; an unknown owner
    // (-1) does not force a new name. The longer name must still pass the sheet name rules, or the
    // claim returns empty.
    if (index >= 0 && owner >= 0 && owner != panelId)
        name = sheetName + QStringLiteral("_P") + QString::number(panelId);
    if (m_book.indexOf(name) >= 0)
        clearWorkSheet(name);
    else if (!createWorkSheet(name))
        return QString();
    m_book.setSheetPanel(name, panelId);
    setCurrentWorkSheet(name);
    // Taken from the book, because a sheet that was there already keeps its own upper and lower
    // case, which may differ from `sheetName`.
    return m_book.sheetName(m_book.indexOf(name));
}

bool WzExcel::deleteWorkSheet(const QString& sheetName)
{
    if (!checkOpen("delete a sheet"))
        return false;
    const int index = m_book.indexOf(sheetName);
    if (index < 0)
        return true;
    if (!m_book.removeSheet(index)) {
        qDebug().noquote() << "Delete sheet failed: " << sheetName << "is the last sheet";
        return false;
    }
    // Positions after the deleted sheet move down by one: deleting 1 while 3 is current makes 2
    // current. Deleting the current sheet leaves none, so a new one must be chosen before the next
    // cell access.
    if (m_nCurrentSheet == index)
        m_nCurrentSheet = -1;
    else if (m_nCurrentSheet > index)
        --m_nCurrentSheet;
    return true;
}

QString WzExcel::getValue(const int& row, const int& column)
{
    if (!checkSheet("read a cell"))
        return QString();
    return m_book.cell(m_nCurrentSheet, row, column);
}

bool WzExcel::insertValue(const int& row, const int& column, const QString& value)
{
    if (!checkSheet("write a cell"))
        return false;
    if (!m_book.setCell(m_nCurrentSheet, row, column, value)) {
        qDebug() << "Write cell failed: no cell" << row << column << "or a text of" << value.size() << "characters";
        return false;
    }
    return true;
}

bool WzExcel::insertRow(int row, const QStringList& values)
{
    if (!checkSheet("write a row"))
        return false;
    // setRow() takes the whole row or nothing. When it refuses, the loop below writes cell by
    // cell, so that one text that is too long costs only its own cell.
    if (m_book.setRow(m_nCurrentSheet, row, values))
        return true;
    bool written = true;
    // insertValue() stands before the && so that it still runs for the cells after a failed one.
    for (int c = 0; c < values.size(); ++c)
        written = insertValue(row, c + 1, values.at(c)) && written;
    return written;
}

bool WzExcel::save()
{
    return saveAs(fileName);
}

bool WzExcel::saveAs(const QString& name)
{
    const QString target = saveTarget(name);
    if (target.isEmpty())
        return false;
    QString error;
    if (!XlsxWriter::save(m_book, target, &error, m_source))
        return fail(error);
    return true;
}

std::unique_ptr<XlsxSaveJob> WzExcel::saveJob()
{
    const QString target = saveTarget(fileName);
    if (target.isEmpty())
        return nullptr;
    return std::make_unique<XlsxSaveJob>(m_book, target, m_source);
}

QString WzExcel::saveTarget(const QString& name)
{
    if (!checkOpen("save"))
        return QString();
    const QString target = resolvedPath(name);
    // Asked again at each save: the file's mode may have changed since open(), and saveAs() may
    // name a file open() never looked at.
    if (isReadOnly(target)) {
        fail(QStringLiteral("%1 is read-only").arg(name));
        return QString();
    }
    return target;
}

// The file name, the m_bReplace choice and the last error stay, so the same object can be opened
// again.
void WzExcel::release()
{
    isOpened = false;
    m_bNewBook = false;
    m_book.clear();
    m_nCurrentSheet = -1;
    m_source.clear();
    m_lookups.reset();
}

bool WzExcel::fail(const QString& reason)
{
    m_error = reason;
    qDebug().noquote() << "Excel:" << reason;
    return false;
}

bool WzExcel::checkOpen(const char* operation) const
{
    if (!isOpened)
        qDebug() << "Excel: cannot" << operation << "- the file is not open, call open() first";
    return isOpened;
}

bool WzExcel::checkSheet(const char* operation) const
{
    if (!checkOpen(operation))
        return false;
    if (m_nCurrentSheet < 0)
        qDebug() << "Excel: cannot" << operation << "- no current sheet, call setCurrentWorkSheet() first";
    return m_nCurrentSheet >= 0;
}
