/*
 * Replaces the link factory for its own lifetime, so that each link made gets the window's engine
 * and passes its events to the recorders.
 */
#include "AnsweringPanels.h"

#include "Comm/IOFactory.h"
#include "mainwindow.h"

AnsweringPanels::AnsweringPanels(MainWindow& window)
    : m_window(window)
{
    IOFactory::setCreator([this](int) {
        QSharedPointer<AnsweringLink> link(new AnsweringLink);
        link->engine = m_window.getTransfer().data();
        link->onSend = [this](CfgEvent* event) {
            // The recorders are read at each send, so one added later also hears links already
            // made.
            for (const auto& record : m_recorders)
                record(event);
        };
        if (setUp)
            setUp(link.data());
        links << link;
        return link;
    });
}

AnsweringPanels::~AnsweringPanels()
{
    // Comes first because the creator captures this.
    IOFactory::setCreator({});
    // The window may outlive this and still hold a link: it records nothing more.
    for (const auto& link : links)
        link->onSend = nullptr;
}

void AnsweringPanels::quickTimeOuts()
{
    transfer::Periods periods;
    periods.answer = 500;
    periods.serialLog = 500;
    periods.afterHeart = 500;
    m_window.getTransfer()->setPeriods(periods);
}
