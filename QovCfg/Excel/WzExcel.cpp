#include "Excel/WzExcel.h"

#include "Excel/XlsxReader.h"
#include "Excel/XlsxWriter.h"

#include <QDebug>
#include <QFileInfo>

namespace {
const QString kFirstSheet = QStringLiteral("Sheet1");
}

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
    if (fileName.isEmpty()) {
        qDebug() << "Open excel failed: the file name is empty";
        return false;
    }
    if (QFileInfo::exists(fileName)) {
        QString error;
        if (!XlsxReader::read(fileName, m_book, &error)) {
            qDebug().noquote() << "Open excel failed:" << fileName << error;
            return false;
        }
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

bool WzExcel::save()
{
    return saveAs(fileName);
}

bool WzExcel::saveAs(const QString& name)
{
    if (!checkOpen("save"))
        return false;
    QString error;
    if (!XlsxWriter::save(m_book, name, &error)) {
        qDebug().noquote() << "Save excel failed:" << name << error;
        return false;
    }
    return true;
}

void WzExcel::release()
{
    isOpened = false;
    m_bNewBook = false;
    m_book.clear();
    m_nCurrentSheet = -1;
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
