#ifndef OFFEREDVALUES_H
#define OFFEREDVALUES_H

#include <QString>
#include <QStringList>

class QDelegateCombox;

// The values a column's editor offers: what a user can put into a cell of
// it by choosing or typing. The one place that answers it, so that a typed
// value, a stepped run (Increase/Decrease) and the context menu agree.
namespace OfferedValues {

// True when the editor of the delegate offers `value` as it would be
// written: a drop-down its entries (item value or text), a number line its
// digits within the delegate's number range, a free text one line without
// refused characters within the length limit (and, for panel texts, not
// empty and shown by the panels).
bool offers(const QDelegateCombox& delegate, const QString& value);
// For a column of panel texts (m_nTextField), why the receiving family
// cannot take the first of `values` that it cannot take whole (its limit,
// or the characters it cannot carry), with that value's position in
// `first`; empty when it takes them all, and for any other column. The
// length of a panel text is judged here, not by offers(), so that every
// path names the family's limit.
QString textRefusal(const QDelegateCombox& delegate, const QStringList& values, int* first = nullptr);
// Whether Increase/Decrease and Clear can act on the column at all.
bool canStep(const QDelegateCombox* delegate);
bool canClear(const QDelegateCombox* delegate);
// The number range as the user reads it: "000001 to 899999".
QString numberRangeText(const QDelegateCombox& delegate);

} // namespace OfferedValues

#endif // OFFEREDVALUES_H
