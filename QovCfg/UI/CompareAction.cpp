#include "UI/CompareAction.h"

#include <QMenu>
#include <QToolButton>

CompareAction::CompareAction(QToolButton* toPC) : QAction(tr("Compare with Panel"), toPC)
{
    setObjectName(QStringLiteral("actionCompare"));
    auto* menu = new QMenu(toPC);
    menu->addAction(this);
    toPC->setMenu(menu);
    // A press on the button is To PC as ever; its arrow offers the compare.
    toPC->setPopupMode(QToolButton::MenuButtonPopup);
}
