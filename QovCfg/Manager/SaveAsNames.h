#ifndef SAVEASNAMES_H
#define SAVEASNAMES_H

#include <QString>

// The names of what a Save As keeps in and beside a project folder: the
// build (SaveAsBuild) makes them, the carry (SaveAsCarry) and the copy
// (fileManager) leave them alone. Each reads them here, so that none needs
// another's file.
class SaveAsNames
{
public:
    // A build's mark, at the top of the build (then of the target).
    static constexpr const char* Mark = ".QovCfg.build-mark";
    // What a Save As put in the copy (SaveAsRecord), left in it. Its name
    // starts as the mark's: never copied, carried or counted as a user's
    // entry, and removed by name with the project it belongs to.
    static constexpr const char* Record = ".QovCfg.build-mark.copied";
    // What a build inside a folder is named after: Inside + kind + id.
    static constexpr const char* Inside = ".QovCfg.";
    // The kinds of a build's folder names: being made, a build, the project
    // it replaced renamed aside, going.
    static constexpr const char* Made = "new-";
    static constexpr const char* Built = "build-";
    static constexpr const char* Replaced = "replaced-";
    static constexpr const char* Gone = "gone-";
    // What an older version's Save As kept inside the folder it wrote: its
    // record, and its build.
    static constexpr const char* OldRecordName = ".QovCfg.saving";
    static constexpr const char* OldBuildName = ".QovCfg.save-as";
    // The length of a build's id (hex digits).
    static constexpr int IdSize = 16;

    // The mark's file name in a build.
    static QString markName() { return QLatin1String(Mark); }
    // True for a name a build inside a folder takes (and its mark).
    static bool isInsideName(const QString& name);
    // True for a build's id, as its names hold it.
    static bool isId(const QString& text);

private:
    SaveAsNames() = delete;
};

#endif // SAVEASNAMES_H
