#ifndef KEYCOLOURBUTTON_H
#define KEYCOLOURBUTTON_H

#include <QColor>
#include <QPushButton>

// A push button drawn on a background colour of its own, as a style sheet
// "background-color" would draw it, with one palette per colour shared by
// every such button. A style sheet gives each button (and each of its
// paints) a palette of its own, and the style caches its drawings under the
// palette: a page of them made again and again would fill that cache with
// drawings never used again.
class KeyColourButton : public QPushButton
{
    Q_OBJECT
public:
    explicit KeyColourButton(const QString& text, QWidget* parent = nullptr);

    // An invalid colour draws the button as any other.
    void setBackground(const QColor& colour);
    QColor background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The palette a "background-color" of `colour` gives a button drawn on `base`.
    static QPalette sharedPalette(const QPalette& base, const QColor& colour);

    QColor m_background;
};

#endif // KEYCOLOURBUTTON_H
