#ifndef APPDIR_H
#define APPDIR_H

#include <QString>

// The program directory (<appDir>): the folder of the executable, holding the
// templates, Config.ini, QovCode.ini, devico/, Projects/ and log/.
// Every part of the program asks here instead of QCoreApplication so that a
// test can point the whole program at a temporary folder.
class AppDir
{
public:
    // The program directory without a trailing slash.
    static QString path();
    // <appDir>/<relative>
    static QString filePath(const QString& relative);
    // <appDir>/Config.ini, the program's settings.
    static QString configIni();
    // Overrides the program directory (tests); an empty text restores the default.
    static void setPath(const QString& dir);

private:
    AppDir() = delete;
};

#endif // APPDIR_H
