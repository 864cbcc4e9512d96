#ifndef PROJECTDBCHECK_H
#define PROJECTDBCHECK_H

#include <QString>

// Tells whether a file is a sound project database before the program opens
// it: a damaged or foreign file must be refused, not opened as an empty
// project and then written into. The file is only read.
class ProjectDbCheck
{
public:
    // The user_version of the project database template.
    static constexpr int Version = 1;

    // True when `file` passes SQLite's quick check, carries the template's
    // user_version and holds every table the managers use. Otherwise false,
    // with the reason in `why` and in the message log.
    static bool isUsable(const QString& file, QString* why = nullptr);

private:
    ProjectDbCheck() = delete;
    static QString problemOf(const QString& file);
};

#endif // PROJECTDBCHECK_H
