/*
 * Paints a push button through the current style, swapping in a recoloured palette when a valid
 * background is set. setBackground only stores the colour and schedules a repaint; paintEvent
 * fetches the palette from a static cache in sharedPalette.
 */
#include "KeyColourButton.h"

#include <QHash>
#include <QStyleOptionButton>
#include <QStylePainter>

KeyColourButton::KeyColourButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void KeyColourButton::setBackground(const QColor& colour)
{
    if (colour == m_background)
        return;
    m_background = colour;
    update();
}

void KeyColourButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    if (m_background.isValid()) {
        // Assigning a palette also replaces its current colour group. It is saved and put back so
        // that a disabled button is still drawn as disabled.
        const QPalette::ColorGroup group = option.palette.currentColorGroup();
        option.palette = sharedPalette(option.palette, m_background);
        option.palette.setCurrentColorGroup(group);
    }
    painter.drawControl(QStyle::CE_PushButton, option);
}

QPalette KeyColourButton::sharedPalette(const QPalette& base, const QColor& colour)
{
    // Made again only when the palette the buttons are drawn on changes.
    static QHash<QPair<qint64, QRgb>, QPalette> made;
    const QPair<qint64, QRgb> key(base.cacheKey(), colour.rgba());
    auto found = made.constFind(key);
    if (found != made.constEnd())
        return *found;
    // Bounds the cache: once it holds 17 palettes, the next new key empties it first. Palettes
    // already handed out stay valid, since QPalette copies share their data by reference count.
    if (made.size() > 16)
        made.clear();
    QPalette palette = base;
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
        palette.setBrush(QPalette::All, role, colour);
    palette.setBrush(QPalette::All, QPalette::Light, colour.lighter(115));
    palette.setBrush(QPalette::All, QPalette::Midlight, colour.lighter(107));
    palette.setBrush(QPalette::All, QPalette::Dark, colour.darker(150));
    palette.setBrush(QPalette::All, QPalette::Shadow, colour.darker(300));
    return *made.insert(key, palette);
}
