#include "Manager/VelaNKeyAnswer.h"

#include "Comm/ZCPKeyDefineEvent.h"

#include <QCoreApplication>

int VelaNKeyAnswer::numberOf(const QString& text)
{
    // As the define reads a number text: no blanks, 0 for anything else.
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

QString VelaNKeyAnswer::sixDigits(int number)
{
    return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

bool VelaNKeyAnswer::sameRow(const HandKey& a, const HandKey& b)
{
    return a.keyDefineType == b.keyDefineType && a.zone == b.zone && a.devNum == b.devNum;
}

void VelaNKeyAnswer::received(const HandKey& key, int* function, int* devNum, QString* zone)
{
    // The three key bytes the define sends: the address, then the zone of a
    // zone or silence key or the loop of any other, then the kind.
    const int number = numberOf(key.devNum);
    const int address = (number % 1000) & 0xFF;
    int byte = 0;
    int kind = 0;
    if (key.keyDefineType == HK_ZONE || key.keyDefineType == HK_UNDEFINE) {
        byte = numberOf(key.zone) & 0xFF;
        kind = key.keyDefineType == HK_ZONE ? 1 : 3;
    } else {
        byte = (number / 1000) & 0xFF;
        kind = number % 1000 == 0 ? 4 : 2;
    }
    // Read back as the answer reads them: the middle byte signed, a kind
    // other than device or zone as silence.
    const int signedByte = static_cast<signed char>(byte);
    *function = kind == 2 ? HK_DEVICE : (kind == 1 ? HK_ZONE : HK_UNDEFINE);
    *devNum = address + signedByte * 1000;
    *zone = QString::asprintf("%03d", signedByte);
}

VelaNKeyAnswer::Reading VelaNKeyAnswer::read(const HKPtr& held, const ZCPKeyDefineEvent& answer) const
{
    Reading reading;
    reading.stored = held->clone();
    reading.shown = held->clone();
    int function = 0;
    int devNum = 0;
    QString zone;
    received(*held, &function, &devNum, &zone);
    if (answer.m_nKeyType == function && answer.m_nDevNum == devNum && answer.m_strZone == zone)
        return reading;

    // The answer's bytes: the middle one as the reader wrote it (signed, in
    // the zone field), the address as what is left of the device number.
    const int signedByte = answer.m_strZone.toInt();
    const int byte = signedByte & 0xFF;
    const int address = answer.m_nDevNum - signedByte * 1000;
    const int heldNumber = numberOf(held->devNum);
    // A zone or silence key carries no loop: the row's loop stays.
    const int keyNumber = ((heldNumber % 1000) & 0xFF) == address ? heldNumber : (heldNumber / 1000) * 1000 + address;
    const auto three = [](int number) { return QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')); };

    const HKPtr row = held->clone();
    row->keyDefineType = static_cast<eumHandKeyType>(answer.m_nKeyType);
    QString unnamed;
    if (answer.m_nKeyType == HK_DEVICE) {
        // The device number as the editor writes it: loop x 1000 + address.
        row->devNum = three(signedByte * 1000 + address);
        if (signedByte < 1 || address < 1)
            unnamed = QCoreApplication::translate("VelaNKeyAnswer", "loop %1 address %2, which no device has")
                          .arg(signedByte)
                          .arg(address);
    } else if (answer.m_nKeyType == HK_ZONE) {
        row->devNum = three(keyNumber);
        row->zone = sixDigits(byte);
        if (!m_zones.contains(row->zone))
            unnamed = QCoreApplication::translate("VelaNKeyAnswer", "zone %1, which is no zone of this project")
                          .arg(row->zone);
    } else {
        // A silence key does not use its zone: one the project cannot name
        // stays as stored.
        row->devNum = three(keyNumber);
        if ((numberOf(held->zone) & 0xFF) != byte)
            row->zone = byte == 0 ? QString() : (m_zones.contains(sixDigits(byte)) ? sixDigits(byte) : held->zone);
    }
    reading.shown = row;
    if (unnamed.isEmpty())
        reading.stored = row;
    else
        reading.note = QCoreApplication::translate("VelaNKeyAnswer", "ZCP%1 key %2: the panel names %3; the key is "
                                                                     "kept as stored")
                           .arg(held->zcbId)
                           .arg(held->id)
                           .arg(unnamed);
    reading.changed = !sameRow(*held, *reading.stored);
    return reading;
}
