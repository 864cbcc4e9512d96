/*
 * Finds stored texts that a panel would show differently and words a question about them. For each
 * record, check picks the text and a label by branch; add compares the text with what
 * PanelText::received gives and keeps those that differ; question lists them. Results add up over
 * several check calls, as nothing here empties the list.
 */
#include "Comm/SendTexts.h"

#include "COM/config.h"
#include "COM/global.h"
#include "Comm/PanelText.h"
#include "COM/ZoneNumber.h"

#include <QCoreApplication>

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("SendTexts", text);
}

// Blanks at the end are lost on every serial panel and never seen.
QString withoutTrailingBlanks(const QString& text)
{
    // "Hall  " becomes "Hall", and a text of blanks only becomes empty.
    int end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.left(end);
}
} // namespace

SendTexts::SendTexts()
{
    m_table.getQovCode();
}

SendTexts::SendTexts(const QovCodeTable& table)
    : m_table(table)
{
}

void SendTexts::add(int panelType, int field, const QString& where, const QString& text)
{
    const QString received = PanelText::received(panelType, PanelText::Field(field), text, m_table);
    // Lost end blanks alone are no change worth asking about; the entry still keeps the text
    // untrimmed.
    if (received != withoutTrailingBlanks(text))
        m_changed.append({where, text, received});
}

void SendTexts::check(int panelType, int branch, const QList<QVariant>& records)
{
    if (!PanelText::usesCodeTable(panelType))
        return; // the network family takes the texts as they are
    for (const QVariant& value : records) {
        switch (branch) {
        case bran_loop:
            // A record of another type gives a null pointer and is passed over.
            if (const DevInfoPtr device = value.value<DevInfoPtr>())
                add(panelType, PanelText::DeviceNote,
                    tr("Loop%1 address %2").arg(device->nLoopId).arg(device->nOneCode), device->strDescription);
            break;
        case bran_zone:
            // A zone the family cannot hold is not sent, so nothing of it is cut.
            if (const ZoneInfoPtr zone = value.value<ZoneInfoPtr>();
                zone && ZoneNumber::heldBy(panelType, zone->strZoneId))
                add(panelType, PanelText::ZoneName, tr("Zone %1").arg(zone->strZoneId), zone->strDescription);
            break;
        case bran_repeater:
            if (PanelText::width(panelType, PanelText::RepeaterNote) < 0)
                break; // the family has no repeater frame
            if (const RepeaterInfoPtr repeater = value.value<RepeaterInfoPtr>())
                add(panelType, PanelText::RepeaterNote, tr("Repeater %1").arg(repeater->nOneCode),
                    repeater->strDescription);
            break;
        case bran_devtype:
            if (const DevTypePtr type = value.value<DevTypePtr>())
                add(panelType, PanelText::DevTypeName, tr("Device type %1").arg(type->id), type->strName);
            break;
        default:
            break;
        }
    }
}

QString SendTexts::question(int shown) const
{
    QStringList lines;
    lines << tr("%1 texts will be cut or changed:").arg(m_changed.size());
    for (int i = 0; i < m_changed.size() && i < shown; ++i) {
        const Changed& text = m_changed.at(i);
        // One arg call fills all three places in a single pass, so a "%1" inside a stored text is
        // not replaced.
        lines << tr("%1: \"%2\" arrives as \"%3\"").arg(text.where, text.shown, text.received);
    }
    // With 12 changes and shown at 10, this line says 2 more.
    if (m_changed.size() > shown)
        lines << tr("and %1 more.").arg(m_changed.size() - shown);
    return lines.join(QLatin1Char('\n'));
}
