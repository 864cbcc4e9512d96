#ifndef VAULTPATHS_H
#define VAULTPATHS_H

#include <QString>

// The programs and the plugin folder of this build folder that the keyed
// driver's tests use, from one file CMake writes (tests/QVAULTDB/vault.cmake),
// so that the tests compile alike in every build folder.
namespace VaultPaths {

QString lockHolder(); // tests/support/lockholder/qov_lockholder
QString sqlWriter();  // qvault_sqlwriter
QString pluginDir();  // holds sqldrivers/ with the keyed driver

} // namespace VaultPaths

#endif // VAULTPATHS_H
