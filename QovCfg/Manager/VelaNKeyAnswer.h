#ifndef VELANKEYANSWER_H
#define VELANKEYANSWER_H

#include "COM/global.h"

#include <QSet>
#include <QString>

class ZCPKeyDefineEvent;

// A VelaN key panel's answer read into the form the key editor stores: zones
// in six digits as the project numbers them, the device number as loop x
// 1000 + address, and only the fields of the key's function (KeyPanel::
// velaNShown). The panel's three key bytes carry the address and one byte
// that is the zone of a zone or silence key and the loop of a device key; of
// them a key is read as its editor shows it, so an answer that is what To
// Panel sent for the stored row keeps that row, whatever bytes a field its
// function does not show came back with.
class VelaNKeyAnswer
{
public:
    // `zones`: the project's zone numbers, six digits.
    explicit VelaNKeyAnswer(const QSet<QString>& zones) : m_zones(zones) {}

    struct Reading
    {
        HKPtr stored;         // the row To PC stores
        HKPtr shown;          // the key as the panel holds it, for Compare
        bool changed = false; // the stored row differs from the one held
        QString note;         // why the row is kept though the panel differs
    };
    // `held` is the project's row of the key (never null).
    Reading read(const HKPtr& held, const ZCPKeyDefineEvent& answer) const;

private:
    static QString sixDigits(int number);
    static bool sameRow(const HandKey& a, const HandKey& b);

    QSet<QString> m_zones;
};

#endif // VELANKEYANSWER_H
