/*
 * A plain QGraphicsScene that only passes its parent on.
 */
#include "CElementScene.h"

CElementScene::CElementScene(QObject* parent) : QGraphicsScene(parent)
{
}
