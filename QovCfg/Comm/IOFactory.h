#ifndef IOFACTORY_H
#define IOFACTORY_H

#include "Comm/CIODevice.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QVariant>

#include <functional>

// Turns a panel type and a link setting into an opened link. The serial link
// is replaced at every request (the port is closed before it is opened
// again) and let go by release(); one UDP link is kept per local address, so
// that a panel found by a search stays known until the next search.
class IOFactory : public QObject
{
    Q_OBJECT
public:
    explicit IOFactory(QObject* parent = nullptr);
    ~IOFactory() override;

    // var holds a comInfo for panel types 22 and 160 and a QHostAddress for
    // 241. A null result means that no link could be opened, or that the
    // panel type has no link.
    IOPTR initIO(QVariant var, int panelType);
    // Why the last initIO gave no link, in the user's words (the port and the
    // system's reason, the program that holds the port where it is known);
    // empty after a link opened.
    QString lastError() const { return m_strError; }

    // Closes the serial link handed out last and forgets it: its port and
    // the port's lock file are free for other programs at once, also while
    // the engine still holds the link. The kept UDP links stay.
    void release();
    // release() once control is back in the event loop, so that a link whose
    // own answer is still being handled is not closed under it; a link
    // handed out in between stays open.
    void releaseLater();

    // Makes the link object for a panel type in place of the real serial and
    // UDP links (tests hand the engine a scripted link through it); the link
    // is then opened and kept as a real one would be. An empty creator
    // restores the real links.
    using Creator = std::function<IOPTR(int panelType)>;
    static void setCreator(const Creator& creator);

private:
    static IOPTR create(int panelType);

    IOPTR initCom(QVariant var, int panelType);
    IOPTR initUdp(QVariant var);

    IOPTR m_pIO;
    QString m_strError;
    QHash<QHostAddress, QSharedPointer<CIODevice>> m_hashNetIO;
};

#endif // IOFACTORY_H
