#ifndef READONCLICK_H
#define READONCLICK_H

#include <QHash>
#include <QObject>

#include <functional>

class QWidget;

// The table view and the editor area are shown read-only (disabled) while
// the node they show could not be read. A press on one of them is an action
// on that node: it reads the node again, so that the node works as soon as
// the store does. While the widget is enabled nothing is watched.
class ReadOnClick : public QObject
{
    Q_OBJECT
public:
    // `readAgain` reads the node again; true when it took the press.
    ReadOnClick(const std::function<bool()>& readAgain, QObject* parent = nullptr);

    // Watches the widget (for a view, its viewport) for presses of that
    // kind: a double click where a double click edits, a press elsewhere.
    void watch(QWidget* widget, int pressType);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> m_readAgain;
    QHash<QObject*, int> m_pressTypes;
};

#endif // READONCLICK_H
