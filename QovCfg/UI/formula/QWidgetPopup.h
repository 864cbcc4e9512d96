#ifndef QWIDGETPOPUP_H
#define QWIDGETPOPUP_H

#include <QPoint>
#include <QString>
#include <QWidget>

class QLabel;
class QMouseEvent;

// What the pop-ups of the editor pages share: they are child widgets of a
// page (no window frame), carry a title strip, may be dragged by their
// background within the page, and answer through sendOk.
class QWidgetPopup : public QWidget
{
    Q_OBJECT
public:
    explicit QWidgetPopup(QWidget* parent = nullptr);

    // Makes the editors' pictures known (they live in the core library).
    static void initResources();
    // The style sheet of a title strip.
    static QString titleStripStyle();
    // Makes `label` a title strip: 14 pt, centred, the strip's background.
    static void setTitleStrip(QLabel* label);

    // A draggable pop-up follows the mouse while a button is held on its
    // background (or on a label, which passes the press on).
    void setDraggable(bool on) { m_bDraggable = on; }
    bool isDraggable() const { return m_bDraggable; }

signals:
    // true after OK has written the edit, false after Cancel.
    void sendOk(bool isOk);

protected:
    // Hides the pop-up, then answers.
    void answer(bool isOk);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    QPoint mousePoint;          // press point minus the pop-up's position
    bool isMousePressed = false;

private:
    bool m_bDraggable = false;
};

#endif // QWIDGETPOPUP_H
