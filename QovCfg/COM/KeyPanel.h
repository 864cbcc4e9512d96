#ifndef KEYPANEL_H
#define KEYPANEL_H

#include "COM/config.h"
#include "COM/global.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// What a manual key panel holds, by family: a VelaN key panel 64 keys and
// no LEDs, every other family 20 keys and 40 LEDs. The editors, To Panel,
// To PC and Compare with Panel all take the panel's size from here, so that
// what is shown, sent, asked for and compared is the same set of keys.
namespace KeyPanel {

inline int keys(int panelType)
{
    return panelType == CONTROLLER_VelaN ? 64 : 20;
}

inline int leds(int panelType)
{
    return panelType == CONTROLLER_VelaN ? 0 : 40;
}

// The records one key panel takes and gives: its keys, then its LEDs.
inline int records(int panelType)
{
    return keys(panelType) + leds(panelType);
}

// The end note of a walk on keys `numbers` of key panel `zcbId` the panel
// does not hold: not sent by a download, not asked for by an upload or a
// compare. The first ten are named.
QString outsideNote(int panelType, int zcbId, const QStringList& numbers, bool download);
// Why, in those words: "not asked for, the panel holds keys 1 to 64".
QString outsideWords(int panelType, bool download);
// The note on keys `numbers` (ascending) of key panel `zcbId` the panel did
// not answer: "ZCP1: keys 33 to 64 not answered by the panel", and for an
// upload ": kept as stored". Runs of numbers are named as ranges, one key
// as "key 64".
QString unansweredNote(int zcbId, const QList<int>& numbers, bool keptAsStored);

// A VelaN key as its editor shows it: the fields of its function only (a
// device key its loop and address, a zone key its zone, a silence key
// none), the others empty ("000" for the device number). A function the
// editor does not offer shows as silence. What is stored, sent and
// compared of a VelaN key is this form, so a field left in a row from
// before never reaches the panel nor shows as a difference.
HandKey velaNShown(const HandKey& key);
// The functions of a VelaN key as its editor offers them (text, value),
// silence first; and a function in those words, any other as silence. The
// editor, its page, Compare and Export Excel word a key so.
QList<QPair<QString, int>> velaNFunctions();
QString velaNFunctionText(int function);

} // namespace KeyPanel

#endif // KEYPANEL_H
