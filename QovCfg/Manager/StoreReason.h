#ifndef STOREREASON_H
#define STOREREASON_H

#include <QString>

// The reason of a refused write as the user reads it: what the refusal means
// in the user's words first, then the store's own text after it, so that a
// raw SQL message (a unique key, a foreign key) is never the whole reason.
// A reason the store's text does not explain is left as it is.
class StoreReason
{
public:
    static QString inWords(const QString& storeText);
};

#endif // STOREREASON_H
