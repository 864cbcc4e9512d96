#ifndef PIXELICON_H
#define PIXELICON_H

#include <QIcon>
#include <QString>

#include <initializer_list>

// The icons shown from the first paint on (the tool buttons, the window),
// made from the pixels the build keeps for them as a pixmap holds them
// (":/image/raw/<name>-<size>.argb", premultiplied ARGB words,
// little-endian): no decoding at start.
// They look as ":/image/<name>.png" does. A size whose pixels are missing or
// do not fit leaves the icon to that PNG file.
namespace PixelIcon {

QIcon make(const QString& name, std::initializer_list<int> sizes);

} // namespace PixelIcon

#endif // PIXELICON_H
