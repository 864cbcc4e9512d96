/*
 * Decides whether an incoming answer fits the event that was sent, first by type code and then by
 * the item number both carry. belongsTo() runs the two checks in that order, because the second
 * reads fields of the answer's concrete class. Nothing is stored between calls, so the result
 * depends on the two events alone.
 */
#include "Comm/AnswerMatcher.h"

#include "Comm/CfgEvent.h"
#include "Comm/DevNameDefineEvent.h"
#include "Comm/LoopInfoDefineEvent.h"
#include "Comm/RepeaterInfoDefineEvent.h"
#include "Comm/RequestDevNameEvent.h"
#include "Comm/RequestLoopInfoEvent.h"
#include "Comm/RequestRepeaterInfoEvent.h"
#include "Comm/RequestZCPKeyEvent.h"
#include "Comm/RequestZoneInfoEvent.h"
#include "Comm/ZCPKeyDefineEvent.h"
#include "Comm/ZoneInfoDefineEvent.h"

int AnswerMatcher::answerType(int eventType)
{
    switch (eventType) {
    case CfgEvent::RequestLoopInfo: return CfgEvent::LoopInfoDefine;
    case CfgEvent::RequestZCPKeyInfo: return CfgEvent::ZCPKeyInfoDefine;
    case CfgEvent::RequestZCPLedInfo: return CfgEvent::ZCPLedInfoDefine;
    case CfgEvent::RequestRepeaterInfo: return CfgEvent::RepeaterInfoDefine;
    case CfgEvent::RequestFormula: return CfgEvent::FormulaInfoDefine;
    case CfgEvent::RequestZoneInfo: return CfgEvent::ZoneInfoDefine;
    case CfgEvent::RequestCardInfo: return CfgEvent::CardInfoDefine;
    case CfgEvent::RequestDevNameInfo: return CfgEvent::DevNameInfoDefine;
    case CfgEvent::RequestLogInfo: return CfgEvent::LogInfoDefine;
    case CfgEvent::RequestGroupInfo: return CfgEvent::GroupInfoDefine;
    case CfgEvent::RequestSpecInfo: return CfgEvent::SpecInfoDefine;
    // Both bounds of the range below are exclusive: type 100 and Heart itself give 0, which lets
    // an answer of any type through.
    default:
        break;
    }
    // Defines are acknowledged with a heartbeat.
    return eventType > 100 && eventType < CfgEvent::Heart ? int(CfgEvent::Heart) : 0;
}

bool AnswerMatcher::belongsTo(const CfgEvent* event, const CfgEvent* answer)
{
    // A missing event or answer never matches.
    if (!event || !answer)
        return false;
    const int expected = answerType(event->type());
    if (expected != 0 && answer->type() != expected)
        return false;
    // Each event type that sameItem() casts for has a non-zero expected type, so the answer's
    // class is settled by now.
    return sameItem(event, answer);
}

// Keep this list equal to the cases of sameItem(); a type present in only one of them would be
// reported wrongly here.
bool AnswerMatcher::namesItem(int eventType)
{
    switch (eventType) {
    case CfgEvent::RequestLoopInfo:
    case CfgEvent::RequestZoneInfo:
    case CfgEvent::RequestZCPKeyInfo:
    case CfgEvent::RequestRepeaterInfo:
    case CfgEvent::RequestDevNameInfo:
        return true;
    default:
        return false;
    }
}

// The static casts check nothing at run time, so call this only after the type comparison in
// belongsTo().
bool AnswerMatcher::sameItem(const CfgEvent* event, const CfgEvent* answer)
{
    switch (event->type()) {
    case CfgEvent::RequestLoopInfo: {
        const auto* request = static_cast<const RequestLoopInfoEvent*>(event);
        const auto* device = static_cast<const LoopInfoDefineEvent*>(answer);
        // Loop and address must both agree in their low byte: a requested address of 300 matches
        // an answer naming 44, as 300 - 256 = 44.
        return sameByte(request->m_nLoopId, device->m_nLoopId)
            && sameByte(request->m_nStartOneCode, device->m_nOneCode);
    }
    // The answer has to name the start zone itself; one for the zone after it is refused.
    case CfgEvent::RequestZoneInfo:
        return sameByte(static_cast<const RequestZoneInfoEvent*>(event)->m_nStartZone,
                        static_cast<const ZoneInfoDefineEvent*>(answer)->m_nZone);
    case CfgEvent::RequestZCPKeyInfo:
        return sameByte(static_cast<const RequestZCPKeyEvent*>(event)->m_nStartKey,
                        static_cast<const ZCPKeyDefineEvent*>(answer)->m_nKey);
    case CfgEvent::RequestRepeaterInfo:
        return sameByte(static_cast<const RequestRepeaterInfoEvent*>(event)->m_nStartKey,
                        static_cast<const RepeaterInfoDefineEvent*>(answer)->m_nKey);
    case CfgEvent::RequestDevNameInfo:
        return sameByte(static_cast<const RequestDevNameEvent*>(event)->m_nStartId,
                        static_cast<const DevNameDefineEvent*>(answer)->m_nId);
    default:
        return true; // the answer names no item of its own
    }
}
