#include "Comm/SpecInfoDefineEvent.h"

namespace {

// Reads the list counted at fields[countPos]. Refuses a count that is
// negative or runs past the fields, so that a malformed text from a panel
// can never make the reader leave the list.
bool readCountedList(const QStringList& fields, int countPos, QStringList* list, int* nextPos)
{
    if (countPos >= fields.size())
        return false;
    const int count = fields.at(countPos).toInt(nullptr, 10);
    const int first = countPos + 1;
    if (count < 0 || count > fields.size() - first)
        return false;
    *list = fields.mid(first, count);
    *nextPos = first + count;
    return true;
}

} // namespace

int SpecInfoDefineEvent::type() const
{
    return CfgEvent::SpecInfoDefine;
}

QStringList SpecInfoDefineEvent::serialize() const
{
    QStringList fields;
    fields << fromInt(m_nId) << m_strErp << m_strName << m_strDefault;
    fields << fromInt(m_listDevType.size()) << m_listDevType;
    fields << fromInt(m_listInsert.size()) << m_listInsert;
    return fields;
}

bool SpecInfoDefineEvent::deserialize(const QStringList& fields)
{
    if (fields.size() < MinFieldCount)
        return false;

    QStringList devTypes;
    QStringList inserts;
    int insertCountPos = 0;
    int end = 0;
    if (!readCountedList(fields, 4, &devTypes, &insertCountPos)
        || !readCountedList(fields, insertCountPos, &inserts, &end))
        return false;

    m_nId = toInt(fields.at(0));
    m_strErp = fields.at(1);
    m_strName = fields.at(2);
    m_strDefault = fields.at(3);
    m_listDevType = devTypes;
    m_listInsert = inserts;
    return true;
}
