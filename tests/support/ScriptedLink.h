#ifndef SCRIPTEDLINK_H
#define SCRIPTEDLINK_H

#include "Comm/CIODevice.h"

#include <QList>
#include <QStringList>

// A link for engine tests: it keeps the text form of every event handed to
// it, and the test plays the panel by emitting answers through it.
class ScriptedLink : public CIODevice
{
    Q_OBJECT
public:
    void sendEventToPanel(CfgEvent* event) override;

    // Emits one answer; the receiver owns the event.
    void answer(CfgEvent* event, eumCONNECTERROR error = CE_SUCCESS);
    // Emits the count a serial link announces before a burst of answers.
    void announce(int count);

    QStringList sentTexts() const { return m_sent; }
    QList<int> sentTypes() const { return m_types; }
    QList<int> sentSerials() const { return m_serials; }
    int sentCount() const { return m_sent.size(); }
    void clearSent();

private:
    QStringList m_sent;
    QList<int> m_types;
    QList<int> m_serials;
};

#endif // SCRIPTEDLINK_H
