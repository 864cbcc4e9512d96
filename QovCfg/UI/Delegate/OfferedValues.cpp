/*
 * Decides which values a column's editor accepts, from the delegate's kind bits and limits.
 * offers() picks one check by kind: number range, free text or list entry. The length of a panel
 * text is left to textRefusal(), which asks the rules of the receiving family. The delegate's own
 * commit and step code relies on these answers, so a change here alters what can be written.
 */
#include "OfferedValues.h"

#include "qdelegatecombox.h"

#include "COM/CGlobal.h"
#include "COM/TextRules.h"
#include "Comm/PanelText.h"
#include "Comm/QovCodeTable.h"

#include <QRegularExpression>

namespace {
typedef QDelegateCombox D;

const int kDynamicBytes = 40;   // as the dynamic editor cuts its texts
const int kNumberDigits = 6;

bool has(const D& delegate, int bit)
{
    return (delegate.kind() & bit) != 0;
}

QString sixDigits(int number)
{
    return QStringLiteral("%1").arg(number, kNumberDigits, 10, QLatin1Char('0'));
}

bool isNumberInRange(const D& delegate, const QString& value)
{
    // At most six digits, so toInt() below cannot overflow; "000042" is judged as 42, while "" and
    // "1234567" fail.
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,6}")));
    if (!digits.match(value).hasMatch())
        return false;
    const int number = value.toInt();
    return number >= delegate.m_nNumberMin && number <= delegate.m_nNumberMax;
}

bool isFreeText(const D& delegate, const QString& value)
{
    if (containsForbiddenChar(value) || containsLineBreak(value))
        return false;
    if (delegate.m_bPanelText) {
        QovCodeTable table;
        // Fills the table that uncarried() then looks the characters up in.
        table.getQovCode();
        if (value.isEmpty() || !table.uncarried(value).isEmpty())
            return false;
    }
    // A panel text's length is the receiving family's (textRefusal).
    if (delegate.m_nTextField >= 0)
        return true;
    // A negative m_nCount means no length limit.
    if (delegate.m_nComBoxType == D::CBTYPE_EDITTEXT)
        return delegate.m_nCount < 0 || value.size() <= delegate.m_nCount;
    // The text fits if cutting it to the limit leaves it unchanged.
    return CGlobal::getLimitStr(value, kDynamicBytes) == value;
}
} // namespace

namespace OfferedValues {

bool offers(const QDelegateCombox& delegate, const QString& value)
{
    if (delegate.kind() == D::CBTYPE_UNUSERD)
        return false;
    // The order of the checks matters: a kind with both the text and the list bit is judged as
    // free text, so a typed value need not be among the entries.
    if (has(delegate, D::CBTYPE_EDITNUMBER))
        return isNumberInRange(delegate, value);
    if (has(delegate, D::CBTYPE_EDITTEXT))
        return isFreeText(delegate, value);
    if (has(delegate, D::CBTYPE_NORMAL) || has(delegate, D::CBTYPE_IMAGE))
        return delegate.items().contains(value) || delegate.texts().contains(value);
    return false;
}

QString textRefusal(const QDelegateCombox& delegate, const QStringList& values, int* first)
{
    if (delegate.m_nTextField < 0)
        return QString();
    const int family = delegate.m_nTextPanelType;
    // Loaded once for the whole list, and only for a family that uses it.
    QovCodeTable table;
    if (PanelText::usesCodeTable(family))
        table.getQovCode();
    for (int i = 0; i < values.size(); ++i) {
        const QString why = PanelText::refusal(family, PanelText::Field(delegate.m_nTextField), values.at(i), table);
        if (why.isEmpty())
            continue;
        // `first` is written only on a refusal; otherwise the caller's value stays as it was.
        if (first)
            *first = i;
        return why;
    }
    return QString();
}

// A null delegate is allowed and answers false, as in canClear().
bool canStep(const QDelegateCombox* delegate)
{
    return delegate && has(*delegate, D::CBTYPE_CREASE);
}

bool canClear(const QDelegateCombox* delegate)
{
    return delegate && has(*delegate, D::CBTYPE_CANCLEAR);
}

QString numberRangeText(const QDelegateCombox& delegate)
{
    return QObject::tr("%1 to %2").arg(sixDigits(delegate.m_nNumberMin), sixDigits(delegate.m_nNumberMax));
}

} // namespace OfferedValues
