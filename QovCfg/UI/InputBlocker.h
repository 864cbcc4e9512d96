#ifndef INPUTBLOCKER_H
#define INPUTBLOCKER_H

#include <QObject>
#include <QPointer>

class QWidget;

// Swallows the user's input to one window (mouse, keys, wheel, menus, drops)
// for as long as it lives, while a walk over the tree's nodes runs events
// of its own: a click on the tree would free the node being walked and a
// second press would start the walk again. Other windows (the progress
// dialog, message boxes, file dialogs) keep their input.
class InputBlocker : public QObject
{
    Q_OBJECT
public:
    explicit InputBlocker(QWidget* window);
    ~InputBlocker() override;

    // True while a blocker guards this window.
    static bool isBlocked(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
};

#endif // INPUTBLOCKER_H
