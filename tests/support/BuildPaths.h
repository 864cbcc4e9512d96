#ifndef BUILDPATHS_H
#define BUILDPATHS_H

#include <QString>

// The programs and folders of this build folder that the tests start or
// write to. CMake writes their paths into one generated source file
// (tests/CMakeLists.txt), not onto every test file's command line: the test
// code then compiles alike in every build folder, and the compiler cache
// gives one folder's test objects to the other.
namespace BuildPaths {

QString coreLibrary();      // the program's library
QString lockHolder();       // support/lockholder/qov_lockholder
QString steadyWriter();     // support/lockholder/qov_steadywriter
QString projectHolder();    // support/projectholder
QString serialPortHolder(); // support/serialportholder
QString renumber();         // support/renumber/qov_renumber
QString saveAs();           // support/renumber/qov_saveas
QString xlsxLimit();        // support/xlsxlimit
QString screenshotDir();    // where the screenshots of the main views land

} // namespace BuildPaths

#endif // BUILDPATHS_H
