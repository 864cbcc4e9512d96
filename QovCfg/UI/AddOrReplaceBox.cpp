/*
 * Asks in a message box whether to extend or replace an existing workbook, and turns the answer
 * into a return value plus a flag.
 */
#include "AddOrReplaceBox.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

bool AddOrReplaceBox::ask(QWidget* parent, const QString& title, const QString& sheets, const QString& fileName,
                          bool* replace)
{
    *replace = false;
    QMessageBox box(QMessageBox::Question, title,
                    QCoreApplication::translate("AddOrReplaceBox",
                                                "%1 already exists.\nAdd %2 to this workbook, or replace it with a "
                                                "new workbook?")
                        .arg(QFileInfo(fileName).fileName(), sheets),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    // Only the captions change: the buttons stay Yes and No to the box, so exec() still returns
    // those codes.
    box.button(QMessageBox::Yes)->setText(QCoreApplication::translate("AddOrReplaceBox", "Add Sheets"));
    box.button(QMessageBox::No)->setText(QCoreApplication::translate("AddOrReplaceBox", "Replace"));
    box.setDefaultButton(QMessageBox::Yes);
    const int answer = box.exec();
    // Cancel, Escape and closing the box all end here, with the flag still false from the start.
    if (answer != QMessageBox::Yes && answer != QMessageBox::No)
        return false;
    *replace = answer == QMessageBox::No;
    return true;
}
