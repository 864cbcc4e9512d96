#ifndef REPEATERRECORD_H
#define REPEATERRECORD_H

#include <QString>

struct RepeaterInfo;

// A repeater record by what it means to the panel, the one judgement of To
// PC (kept or changed by the panel) and of Compare with Panel (agrees or
// differs). A network panel answers a repeater it leaves unused with an
// empty code or with zeros: both are zone 000000, local number 0, as the
// store keeps them.
namespace RepeaterRecord {

// The zone text the store keeps for a zone field as given: six digits.
QString storedZone(const QString& zone);
// True when the two records hold the same once stored.
bool same(const RepeaterInfo& a, const RepeaterInfo& b);

} // namespace RepeaterRecord

#endif // REPEATERRECORD_H
