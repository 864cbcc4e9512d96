#ifndef CELEMENTPALETTE_H
#define CELEMENTPALETTE_H

#include "COM/config.h"

#include <QList>
#include <QString>

class QTreeWidgetItem;

// The two palettes of the graphic formula editor: what each offers for a
// formula type, and the refill of their group rows.
class CElementPalette
{
public:
    enum { SideCause = 1, SideEffect = 2 };

    struct Entry
    {
        int side = 0;           // 1 cause, 2 effect
        int kind = 0;           // the element's nDevType
        QString text;
        bool deviceType = false; // a device type of the settings
    };

    // The rows of the cause and effect palettes for formula type t, in order.
    static void entries(unsigned char formulaType, const SysSetXmlInfo& settings,
                        QList<Entry>* causes, QList<Entry>* effects);

    // Empties the two group rows and refills them for the formula type from
    // the open project's settings (the page's onLoadDevItem).
    static void onLoadDevItem(QTreeWidgetItem* inDevItem, QTreeWidgetItem* outDevItem,
                              unsigned char formulaType);

private:
    static bool isCause(const DeviceType& type, unsigned char formulaType);
    static bool isEffect(const DeviceType& type, unsigned char formulaType);
    static void append(QTreeWidgetItem* group, const Entry& entry);
};

#endif // CELEMENTPALETTE_H
