#ifndef SPECINFODEFINEEVENT_H
#define SPECINFODEFINEEVENT_H

#include "Comm/CfgEvent.h"

// One device model. Each of the two lists travels as its entry count
// followed by its entries, so the field count depends on the lists.
class SpecInfoDefineEvent : public CfgEvent
{
public:
    enum { MinFieldCount = 6 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nId = 0;             // model number
    QString m_strErp;          // ERP code
    QString m_strName;         // model name
    QString m_strDefault;      // default device type
    QStringList m_listDevType; // allowed device types
    QStringList m_listInsert;  // device types the user may add
};

#endif // SPECINFODEFINEEVENT_H
