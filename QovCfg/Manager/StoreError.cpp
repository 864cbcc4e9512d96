/*
 * Holds the one text that note(), last() and clear() share.
 */
#include "StoreError.h"

QString& StoreError::slot()
{
    static QString text;
    return text;
}
