/*
 * Keeps the sheets in order as name, rows and source part, and tests positions and limits before
 * it changes any cell. A change to a sheet's cells also clears its source part, which tells a save
 * to write the sheet anew instead of carrying the old one. The panels are kept apart from the
 * sheets, by lower-case name, and travel to and from a file as one text cut into properties of
 * limited length.
 */
#include "Excel/XlsxBook.h"

QString XlsxBook::sheetName(int sheet) const
{
    return isSheet(sheet) ? m_sheets.at(sheet).name : QString();
}

int XlsxBook::indexOf(const QString& name) const
{
    for (int i = 0; i < m_sheets.size(); ++i) {
        if (m_sheets.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool XlsxBook::addSheet(const QString& name)
{
    if (!isValidSheetName(name) || indexOf(name) >= 0)
        return false;
    m_sheets.append(Sheet{name, Rows(), QString()});
    return true;
}

bool XlsxBook::removeSheet(int sheet)
{
    if (!isSheet(sheet) || m_sheets.size() == 1)
        return false;
    // The record goes with the sheet, so that a later sheet of the same name does not inherit its
    // panel; the name must be read before removeAt().
    m_panels.remove(m_sheets.at(sheet).name.toLower());
    m_sheets.removeAt(sheet);
    return true;
}

bool XlsxBook::clearSheet(int sheet)
{
    if (!isSheet(sheet))
        return false;
    m_sheets[sheet].rows.clear();
    // With the part still set, a save would carry the old cells back into the file.
    m_sheets[sheet].sourcePart.clear();
    return true;
}

QString XlsxBook::sourcePart(int sheet) const
{
    return isSheet(sheet) ? m_sheets.at(sheet).sourcePart : QString();
}

void XlsxBook::setSourcePart(int sheet, const QString& part)
{
    if (isSheet(sheet))
        m_sheets[sheet].sourcePart = part;
}

int XlsxBook::sheetPanel(const QString& name) const
{
    return m_panels.value(name.toLower(), -1);
}

void XlsxBook::setSheetPanel(const QString& name, int panelId)
{
    m_panels.insert(name.toLower(), panelId);
}

QString XlsxBook::sheetPanelsText() const
{
    QStringList pairs;
    // Goes through the sheets rather than m_panels, so a record whose sheet is gone is left out
    // and the pairs follow the sheet order, as in "Zones:1/Inputs:2".
    for (const Sheet& sheet : m_sheets) {
        const int panel = sheetPanel(sheet.name);
        if (panel >= 0)
            pairs << sheet.name + QLatin1Char(':') + QString::number(panel);
    }
    return pairs.join(QLatin1Char('/'));
}

void XlsxBook::setSheetPanelsText(const QString& text)
{
    m_panels.clear();
    for (const QString& pair : text.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        bool ok = false;
        // All text after the first colon must be a number: "A:1:2" gives "1:2", which is none, and
        // the pair is skipped.
        const int panel = pair.section(QLatin1Char(':'), 1).toInt(&ok);
        if (ok && panel >= 0)
            setSheetPanel(pair.section(QLatin1Char(':'), 0, 0), panel);
    }
}

namespace {
const QLatin1String kPanelsProperty("QovCfg sheet panels");
const int kPropertyText = 255;

QString panelsPropertyName(int index)
{
    // Index 0 has the bare name; index 1 becomes "QovCfg sheet panels 2".
    return index == 0 ? QString(kPanelsProperty) : kPanelsProperty + QLatin1Char(' ') + QString::number(index + 1);
}
} // namespace

QList<QPair<QString, QString>> XlsxBook::panelsProperties(const QString& text)
{
    QList<QPair<QString, QString>> properties;
    QString chunk;
    for (const QString& pair : text.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // The 1 is the joining slash: 250 characters and a pair of 4 make 255 and fit, a pair of 5
        // starts a new property. Pairs are not cut; with a valid sheet name one has at most 31 + 1
        // + 10 = 42 characters.
        if (!chunk.isEmpty() && chunk.size() + 1 + pair.size() > kPropertyText) {
            properties.append({panelsPropertyName(properties.size()), chunk});
            chunk.clear();
        }
        chunk += (chunk.isEmpty() ? QString() : QStringLiteral("/")) + pair;
    }
    if (!chunk.isEmpty())
        properties.append({panelsPropertyName(properties.size()), chunk});
    return properties;
}

QString XlsxBook::panelsText(const QMap<QString, QString>& properties)
{
    QStringList chunks;
    // Stops at the first missing number, so a third property without the second is not read.
    for (int index = 0; properties.contains(panelsPropertyName(index)); ++index)
        chunks << properties.value(panelsPropertyName(index));
    return chunks.join(QLatin1Char('/'));
}

bool XlsxBook::isPanelsProperty(const QString& name)
{
    // A prefix match also finds numbered properties beyond a gap, so a save can remove them all.
    return name.startsWith(kPanelsProperty);
}

QString XlsxBook::cell(int sheet, int row, int column) const
{
    if (!isSheet(sheet))
        return QString();
    const Rows& rows = m_sheets.at(sheet).rows;
    const auto it = rows.constFind(row);
    return it == rows.cend() ? QString() : it->value(column);
}

bool XlsxBook::setCell(int sheet, int row, int column, const QString& text)
{
    if (!isSheet(sheet) || row < 1 || row > MaxRows || column < 1 || column > MaxColumns
        || text.size() > MaxText)
        return false;
    Sheet& target = m_sheets[sheet];
    target.sourcePart.clear();
    if (!text.isEmpty()) {
        target.rows[row].set(column, text);
        return true;
    }
    // find() rather than [], which would insert an empty row just to clear a cell in it.
    auto it = target.rows.find(row);
    if (it != target.rows.end()) {
        it->set(column, text);
        if (it->isEmpty())
            target.rows.erase(it);
    }
    return true;
}

bool XlsxBook::setRow(int sheet, int row, const QStringList& texts)
{
    if (!isSheet(sheet) || row < 1 || row > MaxRows || texts.size() > MaxColumns)
        return false;
    // All texts are tested before the first is set, so a refusal leaves the row as it was.
    for (const QString& text : texts) {
        if (text.size() > MaxText)
            return false;
    }
    Sheet& target = m_sheets[sheet];
    target.sourcePart.clear();
    auto it = target.rows.find(row);
    if (it == target.rows.end()) {
        it = target.rows.insert(row, XlsxRow());
        it->reserve(texts.size());
    }
    for (int c = 0; c < texts.size(); ++c)
        it->set(c + 1, texts.at(c));
    // A list of empty texts can leave the row without cells, and Rows is to hold no such row.
    if (it->isEmpty())
        target.rows.erase(it);
    return true;
}

XlsxBook::Rows XlsxBook::rows(int sheet) const
{
    return isSheet(sheet) ? m_sheets.at(sheet).rows : Rows();
}

bool XlsxBook::isValidSheetName(const QString& name)
{
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    if (name.isEmpty() || name.size() > MaxSheetName || name.startsWith(QLatin1Char('\''))
        || name.endsWith(QLatin1Char('\'')))
        return false;
    for (const QChar c : name) {
        if (forbidden.contains(c))
            return false;
    }
    return true;
}
