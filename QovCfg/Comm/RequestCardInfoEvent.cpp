/*
 * The request is its type alone: nothing is written, and whatever fields arrive are ignored.
 */
#include "Comm/RequestCardInfoEvent.h"

int RequestCardInfoEvent::type() const
{
    return CfgEvent::RequestCardInfo;
}

QStringList RequestCardInfoEvent::serialize() const
{
    return QStringList();
}

bool RequestCardInfoEvent::deserialize(const QStringList& fields)
{
    Q_UNUSED(fields)
    return true;
}
