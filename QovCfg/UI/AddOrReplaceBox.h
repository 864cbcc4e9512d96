#ifndef ADDORREPLACEBOX_H
#define ADDORREPLACEBOX_H

#include <QString>

class QWidget;

// The question an export asks when its workbook already exists: add its
// sheets to that workbook, replace the workbook with a new one, or cancel.
class AddOrReplaceBox
{
public:
    // `sheets` names what is written ("the exported sheets"). False when
    // the user cancels; otherwise `replace` holds the choice.
    static bool ask(QWidget* parent, const QString& title, const QString& sheets, const QString& fileName,
                    bool* replace);
};

#endif // ADDORREPLACEBOX_H
