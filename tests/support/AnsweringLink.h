#ifndef ANSWERINGLINK_H
#define ANSWERINGLINK_H

#include "ScriptedLink.h"

#include "Comm/FormulaDefineEvent.h"
#include "Comm/GroupInfoDefineEvent.h"
#include "Comm/HeartEvent.h"
#include "Comm/LoopInfoDefineEvent.h"
#include "Comm/RepeaterInfoDefineEvent.h"
#include "Comm/ZCPKeyDefineEvent.h"
#include "Comm/transfer.h"

#include <QList>
#include <QSet>
#include <QTimer>

#include <functional>

// A scripted panel that answers every event with as many heartbeats as the
// engine expects, from the event loop as a real link would; events of a held
// type are left unanswered, events of a refused type are refused.
class AnsweringLink : public ScriptedLink
{
    Q_OBJECT
public:
    transfer* engine = nullptr;
    bool silent = false;
    QSet<int> held;
    QSet<int> refused;
    std::function<void(CfgEvent*)> onSend;

    // What went out, field by field, for the events the tests look at.
    QList<int> loops, addresses, repeaters, keys, groups, formulaTypes;

    void sendEventToPanel(CfgEvent* event) override
    {
        ScriptedLink::sendEventToPanel(event);
        if (auto* e = dynamic_cast<LoopInfoDefineEvent*>(event)) {
            loops << e->m_nLoopId;
            addresses << e->m_nOneCode;
        } else if (auto* e = dynamic_cast<RepeaterInfoDefineEvent*>(event)) {
            repeaters << e->m_nKey;
        } else if (auto* e = dynamic_cast<ZCPKeyDefineEvent*>(event)) {
            keys << e->m_nKey;
        } else if (auto* e = dynamic_cast<GroupInfoDefineEvent*>(event)) {
            groups << e->m_nCurPanelID;
        } else if (auto* e = dynamic_cast<FormulaDefineEvent*>(event)) {
            formulaTypes << e->m_nType;
        }
        if (onSend)
            onSend(event);
        const int type = event->type();
        if (silent || held.contains(type))
            return;
        const int serial = event->m_nSerialId;
        const int panel = event->m_nPanelId;
        const bool refuse = refused.contains(type);
        const int count = refuse ? 1 : qMax(1, engine->expectedCount(serial));
        QTimer::singleShot(0, this, [this, serial, panel, count, refuse] {
            for (int i = 0; i < count; ++i) {
                if (refuse) {
                    answer(nullptr, CE_ExistFail);
                    continue;
                }
                auto* heart = new HeartEvent;
                heart->m_nSerialId = serial;
                heart->m_nPanelId = panel;
                answer(heart);
            }
        });
    }

    // Forgets what went out: a network controller's link is kept by the
    // program from one walk to the next (one per address), and would record
    // every walk of a day.
    void clearRecords()
    {
        clearSent();
        for (QList<int>* list : {&loops, &addresses, &repeaters, &keys, &groups, &formulaTypes})
            list->clear();
    }

    // The event types in the order sent, each run of one type once.
    QList<int> typeRuns() const
    {
        QList<int> runs;
        for (int type : sentTypes())
            if (runs.isEmpty() || runs.last() != type)
                runs << type;
        return runs;
    }
};

#endif // ANSWERINGLINK_H
