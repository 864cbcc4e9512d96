#ifndef CIODEVICE_H
#define CIODEVICE_H

#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QVariant>

#include "Comm/CfgEvent.h"

// The result sent with every answer of a link.
enum eumCONNECTERROR {
    CE_UNKOWN = 0,
    CE_SUCCESS = 1,        // the answer is valid
    CE_NOPANEL = 2,
    CE_NOTINMAINTAIN = 3,  // panels answered the search, none is in maintenance mode
    CE_NOTONE = 4,         // not exactly one panel in maintenance mode answered
    CE_ExistFail = 7       // the addressed panel does not exist
};

// The one interface through which transfers talk to a panel, whatever the
// medium. A link is opened with a medium-specific setting (comInfo for the
// serial links, QHostAddress for the network link), told its panel, handed
// one event at a time and reports every decoded answer by a signal.
// Links have no Qt parent: the shared pointers that hold them decide their
// lifetime.
class CIODevice : public QObject
{
    Q_OBJECT
public:
    CIODevice();
    ~CIODevice() override = default;

    virtual bool open(QVariant var);
    virtual bool isOpen();
    virtual bool close();
    // Encodes and writes the event; the caller keeps ownership of it.
    virtual void sendEventToPanel(CfgEvent* event);
    // The last event sent is still going out: a link that paces its bytes
    // writes it after sendEventToPanel returned and says sigWritten once it
    // is out. False for a link whose write is over when the call returns.
    virtual bool isWriting() const;

    // How long answers to earlier frames may still come on this link's line,
    // at most limitMs after the last write; 0 when none is owed. Only the
    // serial links, whose answers carry no serial number, owe any.
    virtual int owedAnswersFor(int limitMs) const;
    // Answers still owed are not waited for any more.
    virtual void forgetOwedAnswers();
    // How long before its delivery, in ms, the panel sent what the answer
    // being delivered is made of: 0 for a link that delivers each answer as
    // it comes; a search verdict comes at the end of its window.
    virtual qint64 answerAge() const;

    void setPanelId(int nPanelId);
    void setPanelType(int nPanelType);

    // Makes the link types known to queued connections and QSignalSpy.
    static void registerMetaTypes();

signals:
    // One decoded answer or one outcome of the link. The receiver owns the
    // event, which is null with CE_NOTINMAINTAIN and CE_NOTONE.
    void sendCfgEvent(CfgEvent* event, eumCONNECTERROR error);
    // How many events one received frame held; sent before the events.
    void sendCfgEventCount(int nCount);
    // The event being written is out (or was given up): its answer period
    // starts now.
    void sigWritten();

protected:
    // Emits sendCfgEvent. The receiver owns the event; a link nobody listens
    // to any more (the engine let it go, the factory keeps it) frees it.
    void deliverAnswer(CfgEvent* event, eumCONNECTERROR error);

    int m_nPanelId = 0;
    int m_nPanelType = 0;
};

typedef QSharedPointer<CIODevice> IOPTR;

Q_DECLARE_METATYPE(eumCONNECTERROR)
Q_DECLARE_METATYPE(IOPTR)

#endif // CIODEVICE_H
