#ifndef STOREERROR_H
#define STOREERROR_H

#include <QString>

// The error text of the last write the project store refused (a statement or
// a transaction step), so that the window can say why an edit was not saved.
// Writes run on the window's thread only.
class StoreError
{
public:
    static void note(const QString& text) { slot() = text; }
    static QString last() { return slot(); }
    static void clear() { slot().clear(); }

private:
    static QString& slot();
};

#endif // STOREERROR_H
