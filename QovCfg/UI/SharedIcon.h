#ifndef SHAREDICON_H
#define SHAREDICON_H

#include <QIcon>
#include <QString>

// One icon per picture file for the whole program, for pages made again on
// every visit. An icon made from a file holds a pixmap of its own, and Qt
// keeps every size and mode it draws of it in its pixmap cache under that
// pixmap's key: an icon made anew for each page leaves its drawings in the
// cache after the page is gone, until the cache's limit pushes them out.
namespace SharedIcon {

QIcon of(const QString& file);

} // namespace SharedIcon

#endif // SHAREDICON_H
