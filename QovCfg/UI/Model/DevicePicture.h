#ifndef DEVICEPICTURE_H
#define DEVICEPICTURE_H

#include <QImage>
#include <QPixmap>
#include <QString>

// The device type pictures of the tables: <appDir>/devico/<picture>.png as
// the settings name them, 00.png for anything that has none.
class DevicePicture
{
public:
    // The picture file of a device type of the current settings; 00.png
    // when the settings do not know the type or its file is missing.
    static QString pathOf(int code);
    // <appDir>/devico/<name>.png
    static QString fileOf(const QString& name);
    // The picture as a table cell shows it (20 x 20); a null image when the
    // file cannot be read. Decoded once per path.
    static QImage cellImage(const QString& path);
    // The same as one shared pixmap, what a cell's decoration is: the view
    // draws it through the pixmap cache under the pixmap's key, which stays
    // the same for every paint (a fresh pixmap for each paint would fill the
    // cache with copies).
    static QPixmap cellPixmap(const QString& path);

private:
    DevicePicture() = delete;
};

#endif // DEVICEPICTURE_H
