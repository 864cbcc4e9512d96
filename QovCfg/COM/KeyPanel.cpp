#include "COM/KeyPanel.h"

#include <QCoreApplication>

namespace KeyPanel {

QString outsideNote(int panelType, int zcbId, const QStringList& numbers, bool download)
{
    const int shown = 10;
    QString list = QStringList(numbers.mid(0, shown)).join(QStringLiteral(", "));
    if (numbers.size() > shown)
        list = QCoreApplication::translate("KeyPanel", "%1 and %2 more").arg(list).arg(numbers.size() - shown);
    return QCoreApplication::translate("KeyPanel", "ZCP%1: keys %2 %3")
        .arg(zcbId)
        .arg(list, outsideWords(panelType, download));
}

QString outsideWords(int panelType, bool download)
{
    const char* text = download ? "not sent, the panel takes keys 1 to %1" : "not asked for, the panel holds keys 1 to %1";
    return QCoreApplication::translate("KeyPanel", text).arg(keys(panelType));
}

} // namespace KeyPanel
