#ifndef SHAREDICON_H
#define SHAREDICON_H

#include <QIcon>
#include <QPixmap>
#include <QString>

// One icon per picture for the whole program, for pages made again on every
// visit. An icon made from a file or a pixmap holds a pixmap of its own, and
// Qt keeps every size and mode it draws of it in its pixmap cache under that
// pixmap's key: an icon made anew for each page leaves its drawings in the
// cache after the page is gone, until the cache's limit pushes them out.
namespace SharedIcon {

QIcon of(const QString& file);
// The picture scaled to size x size, once per picture (a pixmap kept for
// the program's life, as the settings' device pictures are).
QIcon scaled(const QPixmap& picture, int size);

} // namespace SharedIcon

#endif // SHAREDICON_H
