#include "EchoLink.h"

#include <QMetaObject>

void EchoLink::sendEventToPanel(CfgEvent* event)
{
    if (!event)
        return;
    const QString text = event->toString();
    // Queued: the answer must not arrive inside the send, as no real one does.
    QMetaObject::invokeMethod(this, [this, text]() {
        for (CfgEvent* answer : CfgEvent::Factory(text))
            emit sendCfgEvent(answer, CE_SUCCESS);
    }, Qt::QueuedConnection);
}
