#ifndef VELANKEYANSWER_H
#define VELANKEYANSWER_H

#include "COM/global.h"

#include <QSet>
#include <QString>

class ZCPKeyDefineEvent;

// A VelaN key panel's answer read into the form the key editor stores: zones
// in six digits as the project numbers them, the device number as loop x
// 1000 + address. The panel's three key bytes carry only the address and one
// byte that is the zone of a zone or silence key and the loop of a device
// key, so an answer that is what the panel gives back for the stored row
// after To Panel sent it keeps the stored row whole; only what the panel
// changed is taken, and every field it does not carry stays as stored.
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

    // The fields of the answer the panel gives for `key` once To Panel sent
    // it: function, device number (address + byte x 1000), zone (the byte in
    // three digits).
    static void received(const HandKey& key, int* function, int* devNum, QString* zone);

private:
    // The decimal value of a text, 0 when it is no number.
    static int numberOf(const QString& text);
    static QString sixDigits(int number);
    static bool sameRow(const HandKey& a, const HandKey& b);

    QSet<QString> m_zones;
};

#endif // VELANKEYANSWER_H
