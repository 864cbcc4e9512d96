#ifndef EDITORSCROLLAREA_H
#define EDITORSCROLLAREA_H

#include <QScrollArea>

// Holds the main window's editor area, so that a page larger than the room
// the window has (a laptop screen) scrolls at its own size instead of
// making the window larger than the screen. The area is shown and hidden
// with the page holder inside it: whoever shows or hides the holder shows
// or hides the scroll area too.
class EditorScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit EditorScrollArea(QWidget* holder, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_holder;
};

#endif // EDITORSCROLLAREA_H
