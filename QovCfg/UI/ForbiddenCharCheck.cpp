/*
 * Each check looks for an objection to the text, shows at most one modal warning and returns true
 * on refusal, so a caller goes on only after false.
 */
#include "ForbiddenCharCheck.h"

#include "COM/TextRules.h"
#include "Comm/PanelText.h"
#include "Comm/QovCodeTable.h"

#include <QMessageBox>

namespace {
void warn(const QString& text)
{
    QMessageBox::warning(nullptr, QStringLiteral("Warning"), text, QMessageBox::Ok);
}
} // namespace

bool refuseForbiddenChars(const QString& text)
{
    // A text with both a forbidden character and a line break gets only the first warning.
    if (containsForbiddenChar(text))
        warn(forbiddenCharsWarning());
    else if (containsLineBreak(text))
        warn(lineBreakWarning());
    else
        return false;
    return true;
}

bool refuseUncarriedChars(const QString& text)
{
    QovCodeTable table;
    table.getQovCode();
    const QString refused = table.uncarried(text);
    if (refused.isEmpty())
        return false;
    warn(uncarriedCharsWarning(refused));
    return true;
}

bool refusePanelText(int panelType, int field, const QString& text)
{
    // Stays unloaded for a family that does not use the code table.
    QovCodeTable table;
    if (PanelText::usesCodeTable(panelType))
        table.getQovCode();
    const QString why = PanelText::refusal(panelType, PanelText::Field(field), text, table);
    if (why.isEmpty())
        return false;
    warn(why);
    return true;
}
