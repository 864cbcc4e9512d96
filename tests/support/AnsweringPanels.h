#ifndef ANSWERINGPANELS_H
#define ANSWERINGPANELS_H

#include "AnsweringLink.h"

#include <QList>
#include <QSharedPointer>

#include <functional>

class MainWindow;

// While it lives, every link the main window makes is an AnsweringLink on
// the window's engine, kept in `links` in the order made. A window test
// holds it beside (or after) the window and lets it go first.
class AnsweringPanels
{
public:
    explicit AnsweringPanels(MainWindow& window);
    ~AnsweringPanels();
    AnsweringPanels(const AnsweringPanels&) = delete;
    AnsweringPanels& operator=(const AnsweringPanels&) = delete;

    // The newest link, null before the first.
    AnsweringLink* link() const { return links.isEmpty() ? nullptr : links.last().data(); }

    // Keeps a copy of every event of class Event any link is handed, in
    // the order sent.
    template <typename Event>
    void keepSent(QList<Event>& into)
    {
        m_recorders << [&into](CfgEvent* event) {
            if (auto* sent = dynamic_cast<Event*>(event))
                into << *sent;
        };
    }

    // Short waits for answers (half a second): a walk whose panel leaves
    // events unanswered times out soon.
    void quickTimeOuts();

    QList<QSharedPointer<AnsweringLink>> links;
    // Prepares each new link before the engine has it.
    std::function<void(AnsweringLink*)> setUp;

private:
    MainWindow& m_window;
    QList<std::function<void(CfgEvent*)>> m_recorders;
};

#endif // ANSWERINGPANELS_H
