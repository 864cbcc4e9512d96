#ifndef CACHEDHEADERVIEW_H
#define CACHEDHEADERVIEW_H

#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QSize>
#include <QString>

class QTableView;

// A header that measures each caption text once. The table view asks its
// headers for their size hint after every model, column and geometry change,
// and a header then measures the text of up to 200 sections, each through a
// full text layout. A section's measure depends on its text, the header's
// font and its style; a section whose model gives it a font, an icon or a
// size of its own, or a header with a sort indicator, is measured as usual.
class CachedHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit CachedHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Puts cached headers on the view in place of its own, with their
    // settings; to be done before the view gets a model.
    static void install(QTableView* view);

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    bool measuredAsUsual(int logicalIndex) const;

    mutable QHash<QString, QSize> m_sizes;   // caption text -> measured size
    mutable QFont m_measuredFont;            // the font of m_sizes
};

#endif // CACHEDHEADERVIEW_H
