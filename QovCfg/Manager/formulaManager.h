#ifndef FORMULAMANAGER_H
#define FORMULAMANAGER_H

#include "COM/global.h"
#include "Manager/dbManager.h"

#include <QHash>
#include <QList>

// The linkage formulas of one controller of the network family (panel type
// 241), in memory by formula type and in the three tables
// FormulaInfo_<n>, FormulaInItems_<n> and FormulaOutItems_<n> (n = controller).
class formulaManager : public dbManager
{
public:
    formulaManager();
    ~formulaManager() override;

    void initData(int panelId, int id) override;
    QString getKey(const QSqlQuery& query) override;
    QVariant getVariant(const QSqlQuery& query) override;
    // Stores a new formula (insertLinkageFormula); refused when it was not stored.
    WriteResult saveValue(QVariant value) override;
    // Upload import: replaces the stored formulas of the type uploaded. A
    // cancelled or failed import is rolled back and returns false.
    bool saveValue(QList<EventPtr> list) override;
    // A type's formulas by their number in the type's table (1, 2, ...):
    // the panel holds them in the order sent, not under the project's ids.
    bool answerRows(const QList<EventPtr>& events, AnswerRows* rows) override;
    bool sentRows(const QList<QVariant>& sent, QStringList* keys, AnswerRows* rows) override;

    // Stores a new formula and gives it its new id; -1 when it could not be
    // stored (the formula is then neither stored nor kept in memory), with
    // the refusal in `refusal` when given.
    int insertLinkageFormula(FormulaPtr lf, WriteResult* refusal = nullptr);
    // Rewrites a stored formula; refused (nothing changed) when that failed.
    WriteResult updateLinkageFormula(FormulaPtr lf);
    // Removes a stored formula; refused (nothing changed) when that failed.
    WriteResult deleteLinkageFormula(FormulaPtr lf);
    // Removes every stored formula of a type; refused (nothing changed) on failure.
    WriteResult clearFormula(FormulaType type);

    // The panel text of a formula (inputs, relation, outputs).
    static QString getTransString(FormulaPtr lf);
    // The readable one-line text of a formula.
    static QString getLinkageFormulaText(FormulaPtr lf);
    // Marks the causes that test the alarm state as alarm conditions.
    static void markAlarmCauses(const FormulaPtr& lf);
    // The formulas of a type whose inputs cover a device. `DeviceCode`: zone
    // (6 characters), device number (3), device type (last 2). `AlarmTest`
    // is not read.
    QList<FormulaPtr> getQueryLinkageFormulaList(unsigned char lfType, QString DeviceCode,
                                                 bool AlarmTest);

    QHash<FormulaType, QList<FormulaPtr>> m_hashFormula;

protected:
    bool keepsImportPartOnCancel() const override { return false; }

private:
    static FormulaPtr event2Formula(EventPtr eventPtr, bool* bOk);

    QList<QList<FEPtr>> getInItemList(int id);
    QList<FEPtr> getOutItemList(int id);
    WriteResult insertFormula(const FormulaPtr& lf);
    WriteResult insertItems(const FormulaPtr& lf);
    WriteResult addLinkagehandKey(FormulaPtr lf);
    void newDbTable(int nPanelId);
    QString table(const char* prefix) const;

    static QString getInItemText(FormulaPtr lf);
    static QString getReleation(FormulaPtr lf);
    static QString getOutItemText(FormulaPtr lf);
};

#endif // FORMULAMANAGER_H
