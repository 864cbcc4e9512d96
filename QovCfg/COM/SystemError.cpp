/*
 * Decodes the C library's message for an errno value as local 8-bit text.
 */
#include "SystemError.h"

#include <cstring>

QString SystemError::text(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
