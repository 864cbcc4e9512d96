/*
 * Takes a snapshot of a path and later tells whether the path still matches it. judge() fills the
 * fields step by step and returns as soon as the kind of place is settled, so fields not reached
 * keep their defaults. holds() judges the same path afresh and compares every field.
 */
#include "SaveAsPlace.h"

#include "COM/ProjectFiles.h"
#include "COM/ProjectLock.h"
#include "Manager/SaveAsNames.h"

#include <QDir>
#include <QFile>
#include <QObject>

#include <sys/stat.h>

SaveAsPlace SaveAsPlace::judge(const QString& target)
{
    SaveAsPlace place;
    place.m_target = target;
    struct stat info;
    // Links are not followed: a link at the target is judged as a link, not as its folder. On
    // failure m_kind stays 0, which exists() reads as nothing there.
    if (::lstat(QFile::encodeName(target).constData(), &info) != 0)
        return place;
    place.m_kind = info.st_mode & S_IFMT;
    place.m_dev = info.st_dev;
    place.m_ino = info.st_ino;
    if (!S_ISDIR(info.st_mode))
        return place;
    struct stat database;
    const QString databasePath = target + QLatin1Char('/') + QLatin1String(ProjectFiles::Database);
    if (::lstat(QFile::encodeName(databasePath).constData(), &database) == 0 && S_ISREG(database.st_mode)) {
        place.m_database = qMakePair(quint64(database.st_dev), quint64(database.st_ino));
        // Sorted by name, so two judgments compare equal and projectName() gets the same first
        // file.
        place.m_prj = QDir(target).entryList({QStringLiteral("*.prj")}, QDir::Files | QDir::Hidden, QDir::Name);
        return place;
    }
    for (const QString& name :
         QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (name != ProjectLock::fileName() && !SaveAsNames::isInsideName(name))
            place.m_names << name;
    }
    return place;
}

QString SaveAsPlace::projectName() const
{
    QString name = m_prj.value(0);
    // Drops ".prj": "plant.prj" gives "plant". Without a .prj file the name is empty and stays so.
    name.chop(4);
    return name;
}

bool SaveAsPlace::holds() const
{
    return judge(m_target) == *this;
}

QString SaveAsPlace::changedWords() const
{
    return QObject::tr("%1 changed while Save As copied the project (another Save As or program wrote there): "
                       "nothing was copied, and what is there stays. Save As again to choose what to do with it.")
        .arg(QDir::toNativeSeparators(m_target));
}

bool SaveAsPlace::operator==(const SaveAsPlace& other) const
{
    return m_target == other.m_target && m_kind == other.m_kind && m_dev == other.m_dev && m_ino == other.m_ino
        && m_database == other.m_database && m_prj == other.m_prj && m_names == other.m_names;
}
