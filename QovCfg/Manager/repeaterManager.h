#ifndef REPEATERMANAGER_H
#define REPEATERMANAGER_H

#include "COM/global.h"
#include "Manager/ColumnIndex.h"
#include "Manager/dbManager.h"

class panelinfoManager;

// The repeaters of one controller: rows of DeviceInfo with type 3, numbered
// from 1. Loads at most 64 of them into the row map (key: the number in
// decimal), stores each edit at once and imports uploaded repeater defines.
// Setting the panel type seeds the controller's repeaters when it has none.
//
// Calling order: construct, initData(controller, 0), setPanelType(type).
class repeaterManager : public dbManager
{
    Q_OBJECT
public:
    // The most repeaters loaded and edited per controller.
    static constexpr int MaxLoaded = 64;

    repeaterManager();
    ~repeaterManager() override;

    void setPanelType(int nPanelType) override;
    void initData(int panelId, int id) override;
    QString getKey(const QSqlQuery& query) override;
    QVariant getVariant(const QSqlQuery& query) override;
    WriteResult saveValue(QVariant var) override;
    bool saveValue(QList<EventPtr> list) override;
    QVariantList storedValues(const QVariant& record) const override;
    bool answerRows(const QList<EventPtr>& events, AnswerRows* rows) override;

    // The repeater of an uploaded RepeaterInfoDefineEvent; *bOk false for any
    // other event and for a repeater number no panel type has.
    RepeaterInfoPtr event2RepeaterInfo(EventPtr eventPtr, bool* bOk);

protected:
    void takeColumns(const QSqlRecord& record) override;

private:
    panelinfoManager* m_pPanelInfoManager = nullptr;
    ColumnIndex m_columns;
};

#endif // REPEATERMANAGER_H
