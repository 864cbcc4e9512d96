#include "ForbiddenCharCheck.h"

#include "COM/TextRules.h"

#include <QMessageBox>

bool refuseForbiddenChars(const QString& text)
{
    if (!containsForbiddenChar(text))
        return false;
    QMessageBox::information(nullptr, QStringLiteral("Warning"), forbiddenCharsWarning(), QMessageBox::Ok);
    return true;
}
