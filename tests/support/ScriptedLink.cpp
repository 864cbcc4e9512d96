/*
 * Notes the text, type and serial number of each sent event in three parallel lists, where one
 * index means the same event until clearSent().
 */
#include "ScriptedLink.h"

#include "Comm/CfgEvent.h"

void ScriptedLink::sendEventToPanel(CfgEvent* event)
{
    if (!event)
        return;
    m_sent << event->toString();
    m_types << event->type();
    m_serials << event->m_nSerialId;
}

void ScriptedLink::answer(CfgEvent* event, eumCONNECTERROR error)
{
    deliverAnswer(event, error);
}

void ScriptedLink::announce(int count)
{
    emit sendCfgEventCount(count);
}

void ScriptedLink::clearSent()
{
    m_sent.clear();
    m_types.clear();
    m_serials.clear();
}
