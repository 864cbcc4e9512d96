#ifndef SYSTEMERROR_H
#define SYSTEMERROR_H

#include <QString>

// The system's words for an errno value, in the user's locale.
class SystemError
{
public:
    static QString text(int error);

private:
    SystemError() = delete;
};

#endif // SYSTEMERROR_H
