#ifndef CELEMENTSCENE_H
#define CELEMENTSCENE_H

#include <QGraphicsScene>

// The formula grid's scene; the grid fills it.
class CElementScene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit CElementScene(QObject* parent = nullptr);
};

#endif // CELEMENTSCENE_H
