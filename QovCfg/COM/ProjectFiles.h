#ifndef PROJECTFILES_H
#define PROJECTFILES_H

// The files a project folder holds beside its .prj file, by name.
namespace ProjectFiles {
constexpr const char* Database = "QovFireSystem.db";
constexpr const char* LogDatabase = "Log.db";
constexpr const char* SystemSettings = "SysSet.xml";
} // namespace ProjectFiles

#endif // PROJECTFILES_H
