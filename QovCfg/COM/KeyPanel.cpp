/*
 * Words the notes on keys a panel does not hold or did not answer, and reduces a VelaN key to the
 * fields its function uses. Both notes name their keys through keysNamed, and the outside note
 * takes its reason from outsideWords. Texts are translated at each call, so they follow the
 * translation installed at that moment.
 */
#include "COM/KeyPanel.h"

#include <QCoreApplication>

namespace KeyPanel {

namespace {
// "key 64" for one key, "keys 33 to 64" or "keys 3, 5" for more: `list`
// names the `count` keys.
QString keysNamed(int count, const QString& list)
{
    // The count is that of the keys, not of the entries in the list: "33 to 64" is one entry but
    // needs the plural.
    return QCoreApplication::translate("KeyPanel", count == 1 ? "key %1" : "keys %1").arg(list);
}
} // namespace

QString outsideNote(int panelType, int zcbId, const QStringList& numbers, bool download)
{
    const int shown = 10;
    QString list = QStringList(numbers.mid(0, shown)).join(QStringLiteral(", "));
    // Twelve numbers give the first ten followed by "and 2 more".
    if (numbers.size() > shown)
        list = QCoreApplication::translate("KeyPanel", "%1 and %2 more").arg(list).arg(numbers.size() - shown);
    return QCoreApplication::translate("KeyPanel", "ZCP%1: %2 %3")
        .arg(zcbId)
        .arg(keysNamed(numbers.size(), list), outsideWords(panelType, download));
}

QString outsideWords(int panelType, bool download)
{
    const char* text = download ? "not sent, the panel takes keys 1 to %1" : "not asked for, the panel holds keys 1 to %1";
    return QCoreApplication::translate("KeyPanel", text).arg(keys(panelType));
}

QString unansweredNote(int zcbId, const QList<int>& numbers, bool keptAsStored)
{
    QStringList runs;
    for (int i = 0; i < numbers.size();) {
        int j = i;
        // Moves j to the last number of the run that starts at i: 3, 4, 5, 9 gives "3 to 5" and
        // "9". A repeated number or one out of order starts a new run.
        while (j + 1 < numbers.size() && numbers.at(j + 1) == numbers.at(j) + 1)
            ++j;
        runs << (j == i ? QString::number(numbers.at(i))
                        : QCoreApplication::translate("KeyPanel", "%1 to %2").arg(numbers.at(i)).arg(numbers.at(j)));
        i = j + 1;
    }
    const char* text = keptAsStored ? "ZCP%1: %2 not answered by the panel: kept as stored"
                                    : "ZCP%1: %2 not answered by the panel";
    return QCoreApplication::translate("KeyPanel", text)
        .arg(zcbId)
        .arg(keysNamed(numbers.size(), runs.join(QStringLiteral(", "))));
}

HandKey velaNShown(const HandKey& key)
{
    HandKey shown = key;
    const int function = key.keyDefineType;
    if (function != HK_DEVICE && function != HK_ZONE)
        shown.keyDefineType = HK_UNDEFINE;
    if (function != HK_ZONE)
        shown.zone.clear();
    // The device number as the store reads it back: three digits at least.
    const int number = function == HK_DEVICE ? key.devNum.trimmed().toInt() : 0;
    // Text that is no number counts as 0 and gives "000"; "7" gives "007", and a longer number is
    // not cut.
    shown.devNum = QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
    return shown;
}

QList<QPair<QString, int>> velaNFunctions()
{
    // The first entry is also the fallback of velaNFunctionText, so moving another one to the
    // front would change how unknown functions read.
    return {{QCoreApplication::translate("KeyPanel", "Silence"), HK_UNDEFINE},
            {QCoreApplication::translate("KeyPanel", "Start One Device"), HK_DEVICE},
            {QCoreApplication::translate("KeyPanel", "Zone Indication"), HK_ZONE}};
}

QString velaNFunctionText(int function)
{
    const QList<QPair<QString, int>> functions = velaNFunctions();
    for (const auto& choice : functions) {
        if (choice.second == function)
            return choice.first;
    }
    return functions.first().first;
}

} // namespace KeyPanel
