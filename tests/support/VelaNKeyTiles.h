#ifndef VELANKEYTILES_H
#define VELANKEYTILES_H

#include "UI/zcb_VelaN/QWidgetHandKeyDefine_VelaN.h"

#include <QComboBox>
#include <QList>
#include <QPair>
#include <QPushButton>
#include <QString>
#include <QtTest>

// Defines key `key` of the VelaN key page shown in `window` as a user does:
// a click on its tile, the function chosen in the key editor, the boxes
// given set, then OK. False when a step could not be made or the editor
// stayed open (a refusal).
inline bool defineVelaNKey(QWidget& window, int key, const QString& function,
                           const QList<QPair<const char*, QString>>& boxes)
{
    // The page is shown from the event loop once its node is chosen.
    QWidget* tile = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        tile = window.findChild<QWidget*>(QStringLiteral("pbLabelKey_%1").arg(key));
        return tile && tile->isVisible();
    });
    if (!shown)
        return false;
    QTest::mouseClick(tile->findChild<QPushButton*>(QStringLiteral("pbLabelKey")), Qt::LeftButton);
    auto* editor = window.findChild<QWidgetHandKeyDefine_VelaN*>();
    if (!editor || !editor->isVisible())
        return false;
    editor->findChild<QComboBox*>(QStringLiteral("comboBox_function"))->setCurrentText(function);
    for (const auto& box : boxes)
        editor->findChild<QComboBox*>(QLatin1String(box.first))->setCurrentText(box.second);
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("btn_ok")), Qt::LeftButton);
    return !editor->isVisible();
}

// A zone key (zone 000007), a device key (loop 1, address 5) and a silence
// key set in the editor as keys 1 to 3.
inline bool defineThreeVelaNKeys(QWidget& window)
{
    return defineVelaNKey(window, 1, QStringLiteral("Zone Indication"), {{"comboBox_zone_zoneNum", "000007"}})
        && defineVelaNKey(window, 2, QStringLiteral("Start One Device"),
                          {{"comboBox_dev_loopId", "1"}, {"comboBox_dev_addr", "5"}})
        && defineVelaNKey(window, 3, QStringLiteral("Silence"), {});
}

#endif // VELANKEYTILES_H
