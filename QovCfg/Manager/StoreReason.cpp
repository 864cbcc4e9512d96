/*
 * Turns SQLite's error text into words for the user by looking for known phrases in it. The first
 * row of the table that matches decides, and the original text is kept in brackets behind the
 * words; a text no row knows comes back only trimmed.
 */
#include "StoreReason.h"

#include <QCoreApplication>

namespace {
// `words` is stored untranslated, only marked for translation; inWords() translates it at each
// call.
struct Meaning
{
    const char* storeText; // as SQLite words it, in lower case
    const char* words;
};

// The refusals SQLite gives a write of this program, most particular first.
const Meaning kMeanings[] = {
    {"unique constraint failed", QT_TRANSLATE_NOOP("StoreReason", "the number or name is already taken in the project")},
    {"primary key must be unique", QT_TRANSLATE_NOOP("StoreReason", "the number or name is already taken in the project")},
    {"foreign key constraint failed",
     QT_TRANSLATE_NOOP("StoreReason", "it refers to a record that is not in the project")},
    {"not null constraint failed", QT_TRANSLATE_NOOP("StoreReason", "a value the project needs is missing")},
    {"check constraint failed", QT_TRANSLATE_NOOP("StoreReason", "a value is outside what the project takes")},
    {"database is locked", QT_TRANSLATE_NOOP("StoreReason", "another program is writing the project")},
    {"database table is locked", QT_TRANSLATE_NOOP("StoreReason", "another program is writing the project")},
    {"database or disk is full", QT_TRANSLATE_NOOP("StoreReason", "the disk is full")},
    {"attempt to write a readonly database", QT_TRANSLATE_NOOP("StoreReason", "the project's files cannot be written")},
    {"disk i/o error", QT_TRANSLATE_NOOP("StoreReason", "the project's files could not be written to the disk")},
};
} // namespace

QString StoreReason::inWords(const QString& storeText)
{
    const QString text = storeText.trimmed();
    const QString lower = text.toLower();
    for (const Meaning& meaning : kMeanings) {
        // Found anywhere in the text: "UNIQUE constraint failed: T.id" matches the first row in
        // lower case. Both arguments go in at once, so a "%1" inside the store's text is not
        // replaced.
        if (lower.contains(QLatin1String(meaning.storeText)))
            return QCoreApplication::translate("StoreReason", "%1 (the project store: %2)")
                .arg(QCoreApplication::translate("StoreReason", meaning.words), text);
    }
    return text;
}
