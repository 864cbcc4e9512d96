#ifndef ZCBSMANAGER_H
#define ZCBSMANAGER_H

#include "COM/global.h"
#include "Manager/cardLayoutManager.h"

// The number of manual key panels of a controller (the "ZCP" node). Keeps it
// in one PanelCardInfo record under the key "info", changes it (adding key
// panels with their keys and LEDs or removing key panels) and applies the key
// panel count of an uploaded card layout. Every change asks the project tree
// to rebuild.
//
// Calling order: construct, initData(controller, 0), setPanelType(type); the
// keys and LEDs seeded for new key panels follow the panel type.
class zcbsManager : public cardLayoutManager
{
    Q_OBJECT
public:
    zcbsManager();

    void initData(int panelId, int id) override;
    bool saveValue(QList<EventPtr> list) override;
    using dbManager::saveValue;
    // The uploaded key panel count as the layout record "info" would take it.
    bool answerRows(const QList<EventPtr>& events, AnswerRows* rows) override;

    // Read from the database at each call; 0 before initData.
    int getZcbCount();
    // False, changing nothing, before initData or when the database refuses.
    WriteResult setZcbCount(int count);
    // The key panels above `count` holding a defined key; none, with the
    // store's reason in `refusal`, when the store refused the read.
    QList<int> definedZcbsAbove(int count, QString* refusal = nullptr);

    // The key panel count of an uploaded CardInfoDefineEvent; *bOk false for
    // any other event and for a count no controller can have.
    PanelCardInfo event2CardInfo(EventPtr eventPtr, bool* bOk);
};

#endif // ZCBSMANAGER_H
