#ifndef FORMULAEXMANAGER_H
#define FORMULAEXMANAGER_H

#include "COM/global.h"
#include "Manager/dbManager.h"

// The extended formulas of one controller of the serial panel families: one
// text per formula, rows of the table FormulaEx.
class formulaExManager : public dbManager
{
public:
    formulaExManager();

    void initData(int panelId, int id) override;
    QString getKey(const QSqlQuery& query) override;
    QVariant getVariant(const QSqlQuery& query) override;
    // Stores one "FormulaExPtr" value (row map and a new table row); false
    // when the value holds no formula or the row could not be written.
    WriteResult saveValue(QVariant value) override;
    // Upload import: replaces the controller's formulas by the uploaded ones.
    // A cancelled or failed import is rolled back and returns false.
    bool saveValue(QList<EventPtr> list) override;
    // By formula number: the panel holds the texts under the numbers sent.
    bool answerRows(const QList<EventPtr>& events, AnswerRows* rows) override;
    // The texts sent as a panel of the manager's type (setPanelType) reads
    // them back.
    bool sentRows(const QList<QVariant>& sent, QStringList* keys, AnswerRows* rows) override;

    // Empties the row map and deletes every formula of the controller.
    WriteResult deleteAllFormula();
    // Replaces the controller's formulas by the list in one transaction; on
    // failure the stored formulas and the row map stay as they were.
    WriteResult replaceAllFormula(const QList<FormulaExPtr>& formulas);

    FormulaExPtr event2FormulaInfo(EventPtr event, bool* ok);

protected:
    bool keepsImportPartOnCancel() const override { return false; }

private:
    WriteResult deleteRows();
    // The formula of an answer as the project keeps it over `stored` (the
    // rows before the upload): a text whose define sends back what the
    // panel holds (PanelText::formulaFromAnswer).
    FormulaExPtr answered(const EventPtr& event, const QMap<QString, QVariant>& stored, bool* ok);
    // The walk's note for a formula kept as the panel's bytes.
    QString heldBytesNote(const FormulaEx& formula) const;
};

#endif // FORMULAEXMANAGER_H
