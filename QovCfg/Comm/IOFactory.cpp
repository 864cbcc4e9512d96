#include "Comm/IOFactory.h"

#include "COM/global.h"
#include "Comm/CIOCOM_Lumo8.h"
#include "Comm/CIOCOM_VelaN.h"
#include "Comm/CIOUDP.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>

namespace {
IOFactory::Creator& creator()
{
    static IOFactory::Creator instance;
    return instance;
}
} // namespace

void IOFactory::setCreator(const Creator& make)
{
    creator() = make;
}

IOPTR IOFactory::create(int panelType)
{
    if (creator())
        return creator()(panelType);
    switch (panelType) {
    case CONTROLLER_VelaN: return IOPTR(new CIOCOM_VelaN());
    case CONTROLLER_Lumo8: return IOPTR(new CIOCOM_Lumo8());
    default: return IOPTR(new CIOUDP());
    }
}

IOFactory::IOFactory(QObject* parent)
    : QObject(parent)
{
}

IOFactory::~IOFactory()
{
    release();
    m_hashNetIO.clear();
    m_pIO.reset();
}

void IOFactory::release()
{
    if (!m_pIO)
        return;
    // A kept UDP link is neither closed nor forgotten: it knows the panel
    // its last search found.
    const bool kept = std::any_of(m_hashNetIO.cbegin(), m_hashNetIO.cend(),
                                  [this](const IOPTR& link) { return link == m_pIO; });
    if (!kept)
        m_pIO->close();
    m_pIO.reset();
}

void IOFactory::releaseLater()
{
    const QWeakPointer<CIODevice> link = m_pIO;
    QTimer::singleShot(0, this, [this, link] {
        if (m_pIO && m_pIO == link.toStrongRef())
            release();
    });
}

IOPTR IOFactory::initIO(QVariant var, int panelType)
{
    m_strError.clear();
    switch (panelType) {
    case CONTROLLER_VelaN:
    case CONTROLLER_Lumo8:
        return initCom(var, panelType);
    case Lumox_LPCB:
        return initUdp(var);
    default:
        return IOPTR();
    }
}

IOPTR IOFactory::initCom(QVariant var, int panelType)
{
    // Whatever link was current is closed, so that the port is free again.
    if (m_pIO) {
        m_pIO->close();
        m_pIO.reset();
    }
    m_pIO = create(panelType);
    if (m_pIO && m_pIO->open(var))
        return m_pIO;
    qDebug() << "Can't init COM";
    if (const auto* serial = qobject_cast<CIOCOM*>(m_pIO.data()))
        m_strError = serial->openError();
    // A link that did not open holds nothing worth keeping.
    m_pIO.reset();
    return IOPTR();
}

IOPTR IOFactory::initUdp(QVariant var)
{
    const QHostAddress address = var.canConvert<QHostAddress>() ? var.value<QHostAddress>()
                                                                : QHostAddress();
    const IOPTR kept = m_hashNetIO.value(address);
    if (kept) {
        // A serial request closes the current link, a kept UDP link included;
        // a closed link is opened again before it is handed out.
        if (!kept->isOpen() && !kept->open(var)) {
            qDebug() << "Can't init Udp";
            m_hashNetIO.remove(address);
            return IOPTR();
        }
        m_pIO = kept;
        return m_pIO;
    }
    m_pIO = create(Lumox_LPCB);
    if (m_pIO && m_pIO->open(var)) {
        m_hashNetIO.insert(address, m_pIO);
        return m_pIO;
    }
    qDebug() << "Can't init Udp";
    return IOPTR();
}
