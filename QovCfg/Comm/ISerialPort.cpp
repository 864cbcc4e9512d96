/*
 * Makes serial ports through a replaceable factory, falling back to QtSerialPort when none is set.
 */
#include "Comm/ISerialPort.h"

#include "Comm/QtSerialPort.h"

namespace {
ISerialPort::Factory& installedFactory()
{
    // Built on first use, so setFactory works even during static initialisation.
    static ISerialPort::Factory factory;
    return factory;
}
} // namespace

ISerialPort::ISerialPort(QObject* parent)
    : QObject(parent)
{
}

ISerialPort* ISerialPort::create(QObject* parent)
{
    const Factory& factory = installedFactory();
    if (factory)
        return factory(parent);
    return new QtSerialPort(parent);
}

void ISerialPort::setFactory(const Factory& factory)
{
    installedFactory() = factory;
}
