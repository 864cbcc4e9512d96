#include "Manager/VelaNKeyAnswer.h"

#include "COM/KeyPanel.h"
#include "Comm/ZCPKeyDefineEvent.h"

#include <QCoreApplication>

QString VelaNKeyAnswer::sixDigits(int number)
{
    return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

bool VelaNKeyAnswer::sameRow(const HandKey& a, const HandKey& b)
{
    return a.keyDefineType == b.keyDefineType && a.zone == b.zone && a.devNum == b.devNum;
}

VelaNKeyAnswer::Reading VelaNKeyAnswer::read(const HKPtr& held, const ZCPKeyDefineEvent& answer) const
{
    // The stored row as the editor shows it: what its function does not
    // show is no part of the key, here or on the panel.
    const HKPtr shownHeld = KeyPanel::velaNShown(*held).clone();
    // The answer's bytes: the middle one as the reader wrote it (signed, in
    // the zone field), the address as what is left of the device number.
    const int signedByte = answer.m_strZone.toInt();
    const int byte = signedByte & 0xFF;
    const int address = answer.m_nDevNum - signedByte * 1000;

    HandKey row = *shownHeld;
    row.keyDefineType = static_cast<eumHandKeyType>(answer.m_nKeyType);
    // A device key at address 0 goes with the kind the panel answers as
    // silence: that answer, of the loop sent, is the row sent.
    const bool sentDevice = shownHeld->keyDefineType == HK_DEVICE && answer.m_nKeyType == HK_UNDEFINE
        && address == 0 && shownHeld->devNum.toInt() == signedByte * 1000;
    if (sentDevice)
        row = *shownHeld;
    QString unnamed;
    if (answer.m_nKeyType == HK_DEVICE) {
        // The device number as the editor writes it: loop x 1000 + address.
        row.devNum = QString::number(signedByte * 1000 + address);
        if (signedByte < 1 || address < 1)
            unnamed = QCoreApplication::translate("VelaNKeyAnswer", "loop %1 address %2, which no device has")
                          .arg(signedByte)
                          .arg(address);
    } else if (answer.m_nKeyType == HK_ZONE) {
        row.zone = sixDigits(byte);
        if (!m_zones.contains(row.zone))
            unnamed = QCoreApplication::translate("VelaNKeyAnswer", "zone %1, which is no zone of this project")
                          .arg(row.zone);
    }
    // A device key's zone, the address of a zone key and the bytes of a
    // silence key are not shown: they go.
    Reading reading;
    reading.shown = KeyPanel::velaNShown(row).clone();
    reading.stored = unnamed.isEmpty() ? reading.shown->clone() : shownHeld;
    if (!unnamed.isEmpty())
        reading.note = QCoreApplication::translate("VelaNKeyAnswer", "ZCP%1 key %2: the panel names %3; the key is "
                                                                     "kept as stored")
                           .arg(held->zcbId)
                           .arg(held->id)
                           .arg(unnamed);
    reading.changed = !sameRow(*shownHeld, *reading.stored);
    return reading;
}
