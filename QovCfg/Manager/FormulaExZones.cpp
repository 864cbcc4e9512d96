#include "FormulaExZones.h"

#include "COM/config.h"
#include "Comm/CIOCOM_VelaN.h"

namespace {
const int kFieldLength = 3;
const int kLargestField = 999;

bool allDigits(const QStringRef& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Where the zone field of a code is (-1: the code names no zone). `code`
// is a condition item, or an effect token with its two-digit delay.
int zoneFieldAt(const QStringRef& code, bool effect, int panelType)
{
    if (panelType == CONTROLLER_VelaN) {
        if (code.size() < 1 + kFieldLength || (code.at(0) != QLatin1Char('G') && code.at(0) != QLatin1Char('S')))
            return -1;
        return allDigits(code.mid(1, kFieldLength)) ? 1 : -1;
    }
    const int deviceCode = effect ? 10 : 8;
    return code.size() == deviceCode && allDigits(code) ? 0 : -1;
}

// Calls visit(position) for the zone field of every code of the text.
template <class Visit>
void forEachField(const QString& content, int panelType, Visit visit)
{
    const QString mark = content.contains(QLatin1String("=x")) ? QStringLiteral("=x") : QStringLiteral("=");
    const int split = content.indexOf(mark);
    if (split < 0)
        return;
    // Conditions: codes each followed by "x" or "+".
    int start = 0;
    for (int i = 0; i <= split; ++i) {
        if (i < split && content.at(i) != QLatin1Char('x') && content.at(i) != QLatin1Char('+'))
            continue;
        const int at = zoneFieldAt(content.midRef(start, i - start), false, panelType);
        if (at >= 0)
            visit(start + at);
        start = i + 1;
    }
    // Effects: tokens separated by one blank.
    start = split + mark.size();
    for (int i = start; i <= content.size(); ++i) {
        if (i < content.size() && content.at(i) != QLatin1Char(' '))
            continue;
        const int at = zoneFieldAt(content.midRef(start, i - start), true, panelType);
        if (at >= 0)
            visit(start + at);
        start = i + 1;
    }
}
// A VelaN formula kept as the panel's bytes names zones in its items: the
// third byte of an item of one device (0x01) or of devices in one zone
// (0xF3); items take five bytes with what follows them.
QList<int> heldZoneBytes(const QByteArray& bytes)
{
    QList<int> at;
    for (int pos = 0; pos + 5 <= bytes.size(); pos += 5) {
        const uchar kind = static_cast<uchar>(bytes.at(pos));
        if (kind == 0x01 || kind == 0xF3)
            at << pos + 2;
    }
    return at;
}

bool heldBytes(const QString& content, int panelType, QByteArray* bytes)
{
    return panelType == CONTROLLER_VelaN && CIOCOM_VelaN::isHeldBytes(content, bytes);
}
} // namespace

namespace FormulaExZones {

QList<int> named(const QString& content, int panelType)
{
    QList<int> zones;
    QByteArray bytes;
    if (heldBytes(content, panelType, &bytes)) {
        for (int pos : heldZoneBytes(bytes)) {
            const int zone = static_cast<uchar>(bytes.at(pos));
            if (!zones.contains(zone))
                zones << zone;
        }
        return zones;
    }
    forEachField(content, panelType, [&](int pos) {
        const int zone = content.midRef(pos, kFieldLength).toInt();
        if (!zones.contains(zone))
            zones << zone;
    });
    return zones;
}

QString renumbered(const QString& content, int panelType, int from, int to, int* count, bool* fits)
{
    *count = 0;
    *fits = true;
    QString text = content;
    if (from < 0 || from > kLargestField)
        return text;
    QByteArray bytes;
    if (heldBytes(content, panelType, &bytes)) {
        for (int pos : heldZoneBytes(bytes)) {
            if (static_cast<uchar>(bytes.at(pos)) != from)
                continue;
            ++*count;
            bytes[pos] = static_cast<char>(to);
        }
        // A zone byte holds up to 255.
        if (*count > 0 && (to < 0 || to > 255)) {
            *fits = false;
            return content;
        }
        return *count > 0 ? CIOCOM_VelaN::heldBytesText(bytes) : content;
    }
    const QString field = QStringLiteral("%1").arg(to, kFieldLength, 10, QLatin1Char('0'));
    forEachField(content, panelType, [&](int pos) {
        if (content.midRef(pos, kFieldLength).toInt() != from)
            return;
        ++*count;
        text.replace(pos, kFieldLength, field);
    });
    if (*count > 0 && (to < 0 || to > kLargestField)) {
        *fits = false;
        return content;
    }
    return text;
}

} // namespace FormulaExZones
