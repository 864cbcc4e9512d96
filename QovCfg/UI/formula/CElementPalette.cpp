/*
 * Decides which element kinds the two palettes offer for a formula type and rebuilds their tree
 * rows. onLoadDevItem fetches the settings, entries turns them into two ordered lists without
 * touching a widget, and append makes one tree row from each list entry. A row keeps its side in
 * the user data of column 0 and its kind in that of column 1. CElementTreeWidget reads both from
 * there during a drag, so the two classes must agree on these places.
 */
#include "CElementPalette.h"

#include "CElementKind.h"
#include "COM/global.h"
#include "UI/SharedIcon.h"

#include <QFont>
#include <QPixmap>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>

namespace {

CElementPalette::Entry entry(int side, int kind, const QString& text, bool deviceType = false)
{
    CElementPalette::Entry e;
    e.side = side;
    e.kind = kind;
    e.text = text;
    e.deviceType = deviceType;
    return e;
}

// The fixed items of every formula type: pseudo devices with their number.
CElementPalette::Entry pseudo(int side, int kind)
{
    // For 91 the untranslated row text is "91 Any Detector".
    return entry(side, kind, QString::number(kind) + QLatin1Char(' ') + CElementKind::name(kind));
}

// 91 and 92 stand for any detector or alarm of a zone (causes), 94 and 95
// for all its sounders (effects).
bool isFixedKind(int kind)
{
    // Holds the same numbers as CElementKind::isPseudoDevice, so a change to one list belongs in
    // the other too.
    return kind == 91 || kind == 92 || kind == 94 || kind == 95;
}

} // namespace

bool CElementPalette::isCause(const DeviceType& type, unsigned char t)
{
    // The first test compares an event type with a formula type directly, so it relies on the two
    // numberings agreeing. The others widen the choice: alarm formulas also take supervise types
    // and type 10, action formulas take feedback types, and fault and mix formulas take every
    // type.
    return type.uchEventType == t
           || (t == FormulaType_Alarm && type.uchEventType == SUPERVISE)
           || (t == FormulaType_Alarm && type.id == 10)
           || (t == FormulaType_Action && type.uchEventType == FEEDBACK)
           || t == FormulaType_Fault || t == FormulaType_Mix;
}

bool CElementPalette::isEffect(const DeviceType& type, unsigned char t)
{
    // Outside action and mix formulas, only types that can be started are offered.
    return type.bCanStart || t == FormulaType_Action || t == FormulaType_Mix;
}

void CElementPalette::entries(unsigned char t, const SysSetXmlInfo& settings,
                              QList<Entry>* causes, QList<Entry>* effects)
{
    // Lists that already hold entries may be passed in, but neither pointer may be null.
    causes->clear();
    effects->clear();
    causes->append(pseudo(SideCause, 91));
    causes->append(pseudo(SideCause, 92));
    effects->append(pseudo(SideEffect, 94));
    effects->append(pseudo(SideEffect, 95));
    causes->append(entry(SideCause, FormulaDev_Variable, CElementKind::name(FormulaDev_Variable)));
    effects->append(entry(SideEffect, FormulaDev_Variable, CElementKind::name(FormulaDev_Variable)));

    // Sorting fixes the order of the rows by code, whatever order the container returns its keys
    // in.
    QList<int> codes = settings.deviceType.keys();
    std::sort(codes.begin(), codes.end());
    for (const int code : codes) {
        const DevTypePtr type = settings.deviceType.value(code);
        // The grouping kinds are the fixed items above, each on its own side.
        if (!type || type->isUndefine() || isFixedKind(code))
            continue;
        // The id is padded with zeros to devtypeWidth: with a width of 3, type 10 reads 010. The
        // name is inserted last, so a percent mark in it is not taken for a placeholder.
        const QString text = QStringLiteral("%1 %2")
                                 .arg(type->id, settings.devtypeWidth, 10, QLatin1Char('0'))
                                 .arg(type->strName);
        // The two tests are independent, so a type that passes both gets a row in each palette, as
        // happens in a mix formula.
        if (isCause(*type, t))
            causes->append(entry(SideCause, type->id, text, true));
        if (isEffect(*type, t))
            effects->append(entry(SideEffect, type->id, text, true));
    }

    // Apart from the variable, the special kinds are offered in mix formulas only. Prepending
    // reverses the order written here: the causes open with the input point, then timer, self
    // check, reset, ZCP button and indicator button, followed by 91.
    if (t != FormulaType_Mix)
        return;
    // Each goes on top of the one before.
    for (const int kind : {FormulaDev_Button, FormulaDev_ZcpKey, FormulaDev_Reset,
                           FormulaDev_SelfCheck, FormulaDev_Timer, FormulaDev_InputPoint})
        causes->prepend(entry(SideCause, kind, CElementKind::name(kind)));
    for (const int kind : {FormulaDev_FireRelay, FormulaDev_SounderOutput, FormulaDev_AlarmOutput,
                           FormulaDev_ZcpLed})
        effects->prepend(entry(SideEffect, kind, CElementKind::name(kind)));
}

void CElementPalette::append(QTreeWidgetItem* group, const Entry& e)
{
    // Giving the group to the constructor appends the row as its last child, which keeps the list
    // order and makes the group its owner.
    QTreeWidgetItem* item = new QTreeWidgetItem(group);
    item->setText(0, e.text);
    item->setData(0, Qt::UserRole, e.side);
    item->setData(1, Qt::UserRole, e.kind);
    // Shared by every palette filled: a palette is filled again on every
    // visit of the page and every change of formula type.
    item->setIcon(0, SharedIcon::scaled(*config::instance()->getDeviceImage(e.kind), 32));
    if (e.deviceType)
        item->setFont(0, QFont(QStringLiteral("Arial"), 9));
}

void CElementPalette::onLoadDevItem(QTreeWidgetItem* inDevItem, QTreeWidgetItem* outDevItem,
                                    unsigned char formulaType)
{
    QList<Entry> causes;
    QList<Entry> effects;
    entries(formulaType, config::instance()->getSysSetXmlInfo(), &causes, &effects);

    const QFont font(QStringLiteral("Arial"), 8);
    for (QTreeWidgetItem* group : {inDevItem, outDevItem}) {
        // Either group may be null, and its entries are then simply not used.
        if (!group)
            continue;
        if (group->treeWidget())
            group->treeWidget()->setFont(font);
        // takeChildren only detaches the rows, so they must be deleted here or each refill would
        // leak the previous ones.
        qDeleteAll(group->takeChildren());
    }
    if (inDevItem)
        for (const Entry& e : causes)
            append(inDevItem, e);
    if (outDevItem)
        for (const Entry& e : effects)
            append(outDevItem, e);
}
