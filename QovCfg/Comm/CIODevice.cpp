/*
 * Neutral behaviour for a link without a medium: opening and closing succeed, sending does nothing
 * and no answers are owed, so a derived link overrides just what its medium needs. Answers leave
 * through deliverAnswer, which hands the event to a listener or frees it when nobody is connected.
 */
#include "Comm/CIODevice.h"

#include <QMetaMethod>

CIODevice::CIODevice()
    : QObject(nullptr)
{
    registerMetaTypes();
}

bool CIODevice::open(QVariant var)
{
    Q_UNUSED(var)
    return true;
}

bool CIODevice::isOpen()
{
    return true;
}

bool CIODevice::close()
{
    return true;
}

void CIODevice::sendEventToPanel(CfgEvent* event)
{
    Q_UNUSED(event)
}

bool CIODevice::isWriting() const
{
    return false;
}

void CIODevice::setPanelId(int nPanelId)
{
    m_nPanelId = nPanelId;
}

void CIODevice::setPanelType(int nPanelType)
{
    m_nPanelType = nPanelType;
}

void CIODevice::deliverAnswer(CfgEvent* event, eumCONNECTERROR error)
{
    if (!isSignalConnected(QMetaMethod::fromSignal(&CIODevice::sendCfgEvent))) {
        delete event;
        return;
    }
    emit sendCfgEvent(event, error);
}

void CIODevice::registerMetaTypes()
{
    CfgEvent::registerMetaTypes();
    qRegisterMetaType<eumCONNECTERROR>();
    qRegisterMetaType<eumCONNECTERROR>("eumCONNECTERROR");
    qRegisterMetaType<IOPTR>();
    qRegisterMetaType<IOPTR>("IOPTR");
}

namespace {
void registerLinkMetaTypesAtStartUp()
{
    CIODevice::registerMetaTypes();
}
// Runs during static initialisation, before main. The constructor's repeat is harmless, because
// registering a type again returns the same id.
Q_CONSTRUCTOR_FUNCTION(registerLinkMetaTypesAtStartUp)
} // namespace

int CIODevice::owedAnswersFor(int limitMs) const
{
    Q_UNUSED(limitMs)
    return 0;
}

void CIODevice::forgetOwedAnswers()
{
}

qint64 CIODevice::answerAge() const
{
    return 0;
}
