#ifndef CELEMENTMIMEDATA_H
#define CELEMENTMIMEDATA_H

#include <QMimeData>
#include <QPointer>

class CElementTreeWidget;

// The payload of a drag from a palette to the formula grid. Its bytes
// (format "image/x-zseries") hold the palette side and the item's place in
// its palette; the object itself remembers the palette it came from, which is
// how the grid tells this program's drags from any other's.
class CElementMimeData : public QMimeData
{
    Q_OBJECT
public:
    explicit CElementMimeData(CElementTreeWidget* palette);

    CElementTreeWidget* palette() const { return m_palette.data(); }

private:
    QPointer<CElementTreeWidget> m_palette;
};

#endif // CELEMENTMIMEDATA_H
