/*
 * Declares a request event for a range, given as a start and a count.
 */
#ifndef REQUESTVERSIONINFOEVENT_H
#define REQUESTVERSIONINFOEVENT_H

#include "Comm/CfgEvent.h"

// Recognised in received texts only.
class RequestVersionInfoEvent : public CfgEvent
{
public:
    // deserialize needs both fields and ignores later ones.
    enum { FieldCount = 2 };

    int type() const override;
    QStringList serialize() const override;
    bool deserialize(const QStringList& fields) override;

    int m_nStartId = 0;
    int m_nCount = 0;
};

#endif // REQUESTVERSIONINFOEVENT_H
