#include "Comm/CIOCOM.h"

#include "Comm/ISerialPort.h"
#include "Comm/PortHolder.h"

#include <QDebug>
#include <QMetaEnum>
#include <QPointer>
#include <QTimer>

namespace {
const int kEndOfFrameMs = 10;

const int kVelaNFrameGapMs = 350;
const int kVelaNByteGapMs = 5;
// How long a parity switch waits for the address byte to leave the line;
// a line that never drains gets the switch after it.
const int kVelaNDrainLimitMs = 1000;
// The drain's end wakes the switch; a port that cannot tell it is looked
// at this often.
const int kDrainPollMs = 1;

const int kLumo8FrameGapMs = 50;
const int kLumo8ByteGapMs = 20;

using Rest = FramePacer::Rest;
} // namespace

CIOCOM::CIOCOM(QObject* parent)
{
    setParent(parent);
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &CIOCOM::eventTimer);
    m_pPacer = new FramePacer(this);
    getQovCode();
    m_indexFormula = 1;
}

CIOCOM::~CIOCOM()
{
    close();
    delete m_pTimer;
    m_pTimer = nullptr;
}

bool CIOCOM::open(QVariant var)
{
    comInfo info{};
    if (var.canConvert<comInfo>())
        info = var.value<comInfo>();
    m_nBaudRate = info.baudRate;
    m_nParity = info.parity;

    m_pPacer->clear();
    if (m_pPort) {
        m_pPort->close();
        delete m_pPort;
    }
    m_pPort = ISerialPort::create(this);
    m_pPort->setPortName(info.comPort);
    m_strPortName = info.comPort;
    setPort(m_pPort, info.baudRate, info.parity, info.dataBits, info.stopBits, false);
    m_strOpenError.clear();
    if (!m_pPort->open(QIODevice::ReadWrite)) {
        // The system's reason is always told; a process the system shows
        // with the device open is named beside it.
        m_strOpenError = tr("%1 could not be opened: %2.").arg(info.comPort, m_pPort->errorString());
        const QString holder = PortHolder::describe(info.comPort);
        if (!holder.isEmpty() && !m_strOpenError.contains(holder))
            m_strOpenError += QLatin1Char(' ') + tr("Another program has it open: %1.").arg(holder);
        qDebug() << "open COM error!" << m_strOpenError;
        return false;
    }
    qDebug() << "open COM ok!";
    connect(m_pPort, &ISerialPort::errorOccurred, this, &CIOCOM::errorOccurred, Qt::UniqueConnection);
    connect(m_pPort, &ISerialPort::readyRead, this, &CIOCOM::readyRead, Qt::UniqueConnection);
    connect(m_pPort, &ISerialPort::sigDrained, m_pPacer, &FramePacer::wake, Qt::UniqueConnection);
    return true;
}

bool CIOCOM::isOpen()
{
    return m_pPort && m_pPort->isOpen();
}

bool CIOCOM::close()
{
    // What is still queued of a frame is not written: the panel drops a
    // frame cut short (its sum fails).
    m_pPacer->clear();
    if (m_pPort && m_pPort->isOpen()) {
        m_pPort->close();
        disconnect(m_pPort, &ISerialPort::readyRead, this, &CIOCOM::readyRead);
        delete m_pPort;
        m_pPort = nullptr;
    }
    qDebug() << "close COM!";
    return true;
}

void CIOCOM::sendEventToPanel(CfgEvent* event)
{
    if (m_pPacer->isBusy()) {
        qDebug() << "a frame is still going out: not sent" << event->toString();
        return;
    }
    const QByteArray frame = cfgEvent2String(event);
    if (frame.isEmpty()) {
        qDebug() << "no data to write";
        return;
    }
    if (!m_pPort)
        return;
    queueEventFrame(event, frame);
    m_pPacer->append([this]() {
        emit sigWritten();
        return Rest::next();
    });
}

void CIOCOM::queueEventFrame(CfgEvent* event, const QByteArray& frame)
{
    Q_UNUSED(event)
    writeCom(frame);
    m_pPacer->append(owedStep());
}

FramePacer::Step CIOCOM::owedStep()
{
    return [this]() {
        line().frameWritten();
        return Rest::next();
    };
}

bool CIOCOM::isWriting() const
{
    return m_pPacer->isBusy();
}

int CIOCOM::owedAnswersFor(int limitMs) const
{
    return line().owedFor(limitMs);
}

void CIOCOM::forgetOwedAnswers()
{
    line().forget();
}

SerialLine& CIOCOM::line() const
{
    return SerialLine::of(m_strPortName);
}

void CIOCOM::dropPendingInput()
{
    if (!m_recvArray.isEmpty() || m_pPort->bytesAvailable() > 0)
        line().answerGone();
    m_recvArray.clear();
}

QByteArray CIOCOM::clearFormula()
{
    return QByteArray();
}

QList<CfgEvent*> CIOCOM::String2cfgEvent()
{
    return QList<CfgEvent*>();
}

QByteArray CIOCOM::cfgEvent2String(CfgEvent* event)
{
    Q_UNUSED(event)
    return QByteArray();
}

void CIOCOM::writeCom(QByteArray frame)
{
    if (!m_pPort)
        return;
    m_bWritten = true;
    qDebug() << "write-->" << frame.size() << frame.toHex(' ');
    for (const FramePacer::Step& step : frameSteps(frame))
        m_pPacer->append(step);
}

QList<FramePacer::Step> CIOCOM::frameSteps(const QByteArray& frame)
{
    return m_nPanelType == CONTROLLER_VelaN ? velaNFrame(frame) : lumo8Frame(frame);
}

// Each byte goes to the driver at the end of its pause, as the panels have
// always had them. The address byte goes out with mark parity, every other
// byte with space parity, so that only the addressed panel wakes up for the
// frame.
QList<FramePacer::Step> CIOCOM::velaNFrame(const QByteArray& frame)
{
    QList<FramePacer::Step> steps;
    steps << [this]() { return Rest::next(m_pPort->pause(kVelaNFrameGapMs)); };
    steps << [this, frame]() {
        dropPendingInput();
        m_pPort->clear(QSerialPort::AllDirections);
        m_pPort->setParity(QSerialPort::MarkParity);
        m_pPort->write(frame.left(1));
        m_pPort->flush();
        if (frame.size() > 1) {
            m_pPort->drain();
            m_drainClock.start();
        }
        return Rest::next();
    };
    if (frame.size() <= 1)
        return steps;
    // Switching parity while the address byte is still in the transmitter
    // would send it with space parity.
    steps << [this]() {
        if (!m_pPort->drained() && m_drainClock.elapsed() < kVelaNDrainLimitMs)
            return Rest::untilInput(kDrainPollMs);
        m_pPort->setParity(QSerialPort::SpaceParity);
        return Rest::next();
    };
    for (int i = 1; i < frame.size(); ++i) {
        const QByteArray byte = frame.mid(i, 1);
        steps << [this]() { return Rest::next(m_pPort->pause(kVelaNByteGapMs)); };
        steps << [this, byte]() {
            m_pPort->write(byte);
            m_pPort->flush();
            return Rest::next();
        };
    }
    return steps;
}

QList<FramePacer::Step> CIOCOM::lumo8Frame(const QByteArray& frame)
{
    QList<FramePacer::Step> steps;
    const bool longFrame = frame.size() > 2;
    const QSerialPort::Parity parity = m_nParity;
    steps << [this]() { return Rest::next(m_pPort->pause(kLumo8FrameGapMs)); };
    steps << [this, longFrame, parity]() {
        dropPendingInput();
        m_pPort->clear(QSerialPort::AllDirections);
        if (longFrame)
            m_pPort->setParity(parity);
        return Rest::next();
    };
    for (int i = 0; i < frame.size(); ++i) {
        const QByteArray byte = frame.mid(i, 1);
        steps << [this]() { return Rest::next(m_pPort->pause(kLumo8ByteGapMs)); };
        steps << [this, longFrame, byte]() {
            // Only stale input is dropped: flushing the output would discard
            // the previous byte where the peer has not read it yet (a
            // pseudo-terminal) or it still waits in the driver.
            if (longFrame)
                m_pPort->clear(QSerialPort::Input);
            m_pPort->write(byte);
            m_pPort->flush();
            return Rest::next();
        };
    }
    return steps;
}

void CIOCOM::setParityInfo(QSerialPort::Parity parity)
{
    m_nParity = parity;
}

QSerialPort::BaudRate CIOCOM::getBaudRate()
{
    return m_nBaudRate;
}

void CIOCOM::setPort(ISerialPort* port, QSerialPort::BaudRate baud, QSerialPort::Parity parity,
                     QSerialPort::DataBits dataBits, QSerialPort::StopBits stopBits, bool parityOnly)
{
    if (!port)
        return;
    if (parityOnly) {
        port->setParity(parity);
        return;
    }
    port->setBaudRate(baud, QSerialPort::AllDirections);
    port->setParity(parity);
    port->setDataBits(dataBits);
    port->setStopBits(stopBits);
}

char CIOCOM::getSumVerify(QByteArray array, int nStart, int nEnd, eumControllerType type)
{
    if (nStart == 0 && nEnd == 0)
        nEnd = array.size();
    nStart = qMax(nStart, 0);
    nEnd = qMin(nEnd, array.size());
    if (nStart >= nEnd)
        return 0;
    uchar sum = 0;
    for (int i = nStart; i < nEnd; ++i)
        sum = static_cast<uchar>(sum + static_cast<uchar>(array.at(i)));
    if (type == CONTROLLER_Lumo8 && sum == 0xBB)
        sum = 0xB5;
    return static_cast<char>(sum);
}

bool CIOCOM::dataVerify(int nStart, int nEnd, eumControllerType type, QByteArray array)
{
    if (type != CONTROLLER_Lumo8)
        return false;
    if (nStart < 0 || nEnd + 2 >= array.size())
        return false;
    uchar sum = 0;
    for (int i = nStart; i <= nEnd; ++i)
        sum = static_cast<uchar>(sum + static_cast<uchar>(array.at(i)));
    if (sum == 0xBB)
        sum = 0xB5;
    return static_cast<uchar>(array.at(nEnd + 1)) == sum && static_cast<uchar>(array.at(nEnd + 2)) == 0xBB;
}

char CIOCOM::byte2bcd(char value)
{
    const int v = static_cast<uchar>(value);
    return static_cast<char>(((v / 10) << 4) | (v % 10));
}

char CIOCOM::String2Byte(QString text)
{
    const QString upper = text.toUpper();
    auto digit = [](QChar ch) {
        const int code = ch.unicode();
        return static_cast<uchar>(code - 48) <= 9 ? code - 48 : code - 55;
    };
    if (upper.isEmpty())
        return 0;
    if (upper.size() == 1)
        return static_cast<char>(digit(upper.at(0)));
    return static_cast<char>((digit(upper.at(0)) * 16 + digit(upper.at(1))) & 0xFF);
}

QByteArray CIOCOM::Description2QovCode(QString text)
{
    return m_codeTable.Description2QovCode(text);
}

QString CIOCOM::QovCode2Description(QByteArray codes)
{
    return m_codeTable.QovCode2Description(codes);
}

void CIOCOM::getQovCode()
{
    m_codeTable.getQovCode();
}

void CIOCOM::readyRead()
{
    if (!m_bEventData) {
        // A step of a frame waits for this input (a handshake's answer).
        m_pPacer->wake();
        return;
    }
    while (m_pPort && m_pPort->bytesAvailable() > 0 && m_pPort->isOpen()) {
        m_recvArray.append(m_pPort->readAll());
        m_pTimer->start(kEndOfFrameMs);
    }
}

void CIOCOM::errorOccurred(QSerialPort::SerialPortError error)
{
    qDebug() << "com  communitation   error:"
             << QMetaEnum::fromType<QSerialPort::SerialPortError>().valueToKey(error);
}

void CIOCOM::eventTimer()
{
    m_pTimer->stop();
    QList<CfgEvent*> events = String2cfgEvent();
    if (m_nPanelType == CONTROLLER_Lumo8 || m_nPanelType == CONTROLLER_VelaN)
        emit sendCfgEventCount(events.size());
    if (events.isEmpty() && m_bWritten)
        return; // an incomplete answer is decoded again with the bytes that follow
    if (events.isEmpty()) {
        // Nothing was asked on this link yet: a late answer to the link
        // before it on the line.
        qDebug() << "late answer dropped:" << m_recvArray.toHex(' ');
    }
    line().answerGone();
    // Decoded bytes are gone before a receiver writes the next frame.
    m_recvArray.clear();
    // A receiver may release the last reference to this link (a refused
    // answer resets the engine); the events left are then dropped.
    QPointer<CIOCOM> self(this);
    while (!events.isEmpty()) {
        CfgEvent* event = events.takeFirst();
        if (!self) {
            delete event;
            continue;
        }
        event->m_nSerialId = 0;
        deliverAnswer(event, answerResult(event));
    }
}

eumCONNECTERROR CIOCOM::answerResult(const CfgEvent* event) const
{
    Q_UNUSED(event)
    return CE_SUCCESS;
}
