/*
 * Keeps one formula's element lists and a graphics scene in step: input changes the lists or the
 * current cell, then refreshScene rebuilds the cells from the lists. A drop runs through
 * checkLimits, placeElement, initElement, refreshScene and requestEdit, in that order. Deletion
 * and item moves work back from scene positions to rows and columns, which works because cells sit
 * on the centres from getColtoX and getRowtoY. maxColNum, the length of the longest cause row,
 * fixes the relation column and the effect column behind it. The relation settings write to the
 * formula and repaint the relation cell without a rebuild.
 */
#include "CElementContainer.h"

#include "CBlankGraphicsItem.h"
#include "CElementGraphicsItem.h"
#include "CElementKind.h"
#include "CElementTreeWidget.h"
#include "CFormulaPictures.h"
#include "CLineGraphicsItem.h"
#include "CRelationGraphicsItem.h"
#include "Manager/dbManager.h"
#include "QWidgetSetCanRestore.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>

CElementContainer::CElementContainer(QWidget* parent)
    : QGraphicsView(parent), m_iCurRow(-1), m_iCurCol(-1), maxColNum(0), maxRowNum(0), m_w(96.0),
      m_h(96.0), m_iItemCount(0), m_giRelation(nullptr), m_pWidgetSetCanRestore(nullptr), m_nPanelId(0)
{
    CFormulaPictures::init();
    setCacheMode(QGraphicsView::CacheBackground);
    setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
    // The rubber band lets several cells be selected at once, and deleteElementItem handles them
    // together.
    setDragMode(QGraphicsView::RubberBandDrag);
    setAcceptDrops(true);
}

// ---------------------------------------------------------------------------
// Layout

void CElementContainer::refreshScene()
{
    if (!m_linkageFormula || !scene())
        return;
    QList<QList<FEPtr>>& rows = m_linkageFormula->listInItems;
    // Deleting the last cause of a row leaves an empty row behind. It goes before the layout, so
    // the rows below move up and the connectors count only rows that hold a cause.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const QList<FEPtr>& row) { return row.isEmpty(); }),
               rows.end());

    // clear() deletes the items, so the pointer to the relation cell is reset with it and the item
    // count starts again from zero.
    scene()->clear();
    m_giRelation = nullptr;
    m_iItemCount = 0;
    if (rows.isEmpty()) {
        // Nothing to relate: a relation pop-up left open would edit a cell
        // that is gone.
        if (m_pWidgetSetCanRestore)
            m_pWidgetSetCanRestore->hide();
        return;
    }

    // Must run first: it sets maxColNum, from which the relation cell, the effects and the
    // connectors take their column. In the same way addConnectors sets maxRowNum before
    // updateSceneRect reads it.
    addCauseRows();

    CRelationGraphicsItem* relation = new CRelationGraphicsItem;
    relation->m_bLeftDown = rows.size() > 1;
    relation->m_bRightDown = m_linkageFormula->listOutItems.size() > 1;
    relation->m_bCanRestore = m_linkageFormula->bCanRestore;
    relation->m_nAndOrNot = m_linkageFormula->linkType;
    if (m_linkageFormula->isStep()) {
        relation->m_iLifetime = m_linkageFormula->nLifeTime;
        relation->m_iLinkedtimes = m_linkageFormula->nActivedTimes;
    }
    relation->setPos(getColtoX(int(maxColNum)), getRowtoY(0));
    connect(relation, &CRelationGraphicsItem::itemClick, this, &CElementContainer::handleRelationClick,
            Qt::UniqueConnection);
    m_giRelation = relation;

    addEffects();
    addConnectors();
    scene()->addItem(relation);
    updateSceneRect();
}

// Lays out the causes and sets maxColNum to the longest row. Rows of 3 and 1 causes give maxColNum
// 3: the second row gets fillers in columns 1 and 2, the relation stands in column 3 and the
// effects in column 4.
void CElementContainer::addCauseRows()
{
    const QList<QList<FEPtr>>& rows = m_linkageFormula->listInItems;
    maxColNum = 0;
    for (int r = 0; r < rows.size(); ++r) {
        m_iItemCount += rows.at(r).size();
        maxColNum = qMax(maxColNum, qreal(rows.at(r).size()));
        for (int c = 0; c < rows.at(r).size(); ++c) {
            CElementGraphicsItem* item = new CElementGraphicsItem;
            connect(item, &CElementGraphicsItem::itemMove, this, &CElementContainer::handleInItemMove,
                    Qt::UniqueConnection);
            item->m_element = rows.at(r).at(c);
            item->m_bLeftLine = true;
            item->m_bRightLine = true;
            item->m_bShowStatus = m_linkageFormula->type == FormulaType_Mix;
            item->setEditModel(false);
            // Selection is restored from the current cell, as the rebuild throws away the items
            // that were selected. It takes effect only because the item's constructor sets
            // ItemIsSelectable.
            item->setSelected(r == m_iCurRow && c == m_iCurCol);
            item->setPos(getColtoX(c), getRowtoY(r));
            scene()->addItem(item);
        }
    }
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = rows.at(r).size(); c < int(maxColNum); ++c) {
            CBlankGraphicsItem* filler = new CBlankGraphicsItem;
            filler->m_bLine = true;
            filler->setPos(getColtoX(c), getRowtoY(r));
            scene()->addItem(filler);
        }
    }
}

// Effects form a single column, one to the right of the relation cell. placeElement stores the
// same column number, maxColNum + 1, as the current cell, so a newly dropped effect comes up
// selected.
void CElementContainer::addEffects()
{
    const QList<FEPtr>& effects = m_linkageFormula->listOutItems;
    m_iItemCount += effects.size();
    const int col = int(maxColNum) + 1;
    for (int i = 0; i < effects.size(); ++i) {
        CElementGraphicsItem* item = new CElementGraphicsItem;
        connect(item, &CElementGraphicsItem::itemMove, this, &CElementContainer::handleOutItemMove,
                Qt::UniqueConnection);
        item->m_element = effects.at(i);
        item->m_bLeftLine = true;
        item->m_bRightLine = false;
        item->m_bShowStatus = false;
        item->setEditModel(false);
        item->setSelected(m_iCurRow == i && m_iCurCol == col);
        item->setPos(getColtoX(col), getRowtoY(i));
        scene()->addItem(item);
    }
}

// Fills the relation column below row 0, which the relation cell itself occupies. On each side the
// upper half is drawn if row n exists there, the lower half if another row follows. With 3 causes
// and 1 effect, row 1 gets both left halves, row 2 only the left upper one, and the right side
// stays empty.
void CElementContainer::addConnectors()
{
    const int causes = m_linkageFormula->listInItems.size();
    const int effects = m_linkageFormula->listOutItems.size();
    maxRowNum = qMax(causes, effects);
    for (int n = int(maxRowNum) - 1; n >= 1; --n) {
        CLineGraphicsItem* line = new CLineGraphicsItem;
        line->m_bLeftUp = n < causes;
        line->m_bLeftDown = n < causes - 1;
        line->m_bRightUp = n < effects;
        line->m_bRightDown = n < effects - 1;
        line->setPos(getColtoX(int(maxColNum)), getRowtoY(n));
        scene()->addItem(line);
    }
}

void CElementContainer::updateSceneRect()
{
    // The scene follows the view's size until the grid outgrows it. The 2.4 extra columns hold the
    // relation cell and an effect, which is 4/3 of a cell wide. With maxColNum 3 and a view 500
    // wide, 480 is less than 538.4, so the scene becomes 558 wide.
    int w = width() - 20;
    if (w < (maxColNum + 2.4) * m_w + 20)
        w = int((maxColNum + 2.4) * m_w + 40);
    int h = height() - 20;
    if (h < maxRowNum * m_h + 20)
        h = int(maxRowNum * m_h + 40);
    scene()->setSceneRect(-20, -20, w, h);
}

// ---------------------------------------------------------------------------
// Drop

void CElementContainer::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(CElementTreeWidget::mimeType())))
        event->accept();
    else
        event->ignore();
}

// Qt asks again on each move over the view, so this has to accept the same format as
// dragEnterEvent or the drop would not be delivered.
void CElementContainer::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(CElementTreeWidget::mimeType())))
        event->accept();
    else
        event->ignore();
}

void CElementContainer::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
}

// Tests the count left by the last refreshScene, before the new element is added. With 16 elements
// a drop still passes and makes 17; with 17 it is refused. A stepped formula stops at 10 in the
// same way.
bool CElementContainer::checkLimits()
{
    if (m_iItemCount > 16) {
        QMessageBox::critical(nullptr, tr("Notice"), tr("Total device quantity can't exceed 17!"), QMessageBox::Ok);
        return false;
    }
    if (m_iItemCount > 9 && m_linkageFormula->isStep()) {
        QMessageBox::critical(nullptr, tr("Notice"), tr("Total device quantity with step can not exceed 10!"),
                              QMessageBox::Ok);
        return false;
    }
    return true;
}

void CElementContainer::dropEvent(QDropEvent* event)
{
    int side = 0;
    int kind = 0;
    // Only a payload of this program's palettes designates an element kind.
    if (!CElementTreeWidget::readDrop(event, &side, &kind)) {
        event->ignore();
        return;
    }
    if (!m_linkageFormula)
        m_linkageFormula = FormulaPtr(new Formula);
    if (!checkLimits()) {
        event->ignore();
        return;
    }
    QList<QList<FEPtr>>& rows = m_linkageFormula->listInItems;
    if (side == CElementKind::Side_Cause && !rows.isEmpty()) {
        // An indicator button is always the only cause of its formula.
        const FEPtr first = rows.first().isEmpty() ? FEPtr() : rows.first().first();
        if (kind == FormulaDev_Button || (first && first->nDevType == FormulaDev_Button)) {
            event->ignore();
            return;
        }
    }

    // The drop position is in view coordinates, while the grid is measured in scene coordinates,
    // which differ once the view is scrolled.
    const QPointF point = mapToScene(QPoint(qRound(event->posF().x()), qRound(event->posF().y())));
    FEPtr element(new FormulaElement);
    element->nDevType = kind;
    element->bOut = side != CElementKind::Side_Cause;
    // A refusal by placeElement comes before it inserts anything, so the lists stay as they were.
    if (!placeElement(element, side, point)) {
        event->ignore();
        return;
    }
    // Defaults are set before the rebuild, so the new cell is drawn with them. The editor is asked
    // for last, when the element is complete and stands in the grid.
    initElement(element);
    refreshScene();
    requestEdit(element);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

// Puts the element into the cause rows or the effect list and makes its cell the current one.
// Causes must land left of the relation cell's centre and effects at or right of it; otherwise the
// result is false. While there are no causes, the position is ignored and a cause becomes cell (0,
// 0).
bool CElementContainer::placeElement(FEPtr element, int side, const QPointF& point)
{
    QList<QList<FEPtr>>& rows = m_linkageFormula->listInItems;
    const bool cause = side == CElementKind::Side_Cause;
    if (rows.isEmpty()) {
        if (!cause)
            return false; // a formula starts with a cause
        rows.append(QList<FEPtr>() << element);
        setCurrentCell(0, 0);
        return true;
    }
    const qreal relationX = m_giRelation ? m_giRelation->x() : getColtoX(int(maxColNum));
    // With one cause column the relation centre is at x = 144, so a cause dropped at x = 140 is
    // still taken and goes behind the existing one.
    if (cause && point.x() < relationX) {
        // The first third of a cell still counts as the cell before it.
        const int row = qMax(0, int((m_h / 3 + point.y() - m_h / 2) / m_h));
        if (row < rows.size()) {
            // The upper bound is the row's size, not its last index, so a drop on a filler
            // appends. In a row with one cause, x = 250 gives column 2, which is cut to 1. Causes
            // from that column on move one to the right.
            const int col = qBound(0, int((m_w / 3 + point.x() - m_w / 2) / m_w), rows.at(row).size());
            rows[row].insert(col, element);
            setCurrentCell(row, col);
        } else {
            rows.append(QList<FEPtr>() << element);
            setCurrentCell(rows.size() - 1, 0);
        }
        // A cause of these kinds ends automatic restoring for the whole formula;
        // FormulaDev_Variable lies in the same range but leaves it as it is.
        if (m_linkageFormula->bCanRestore && element->nDevType >= FormulaDev_ZcpKey
            && element->nDevType != FormulaDev_Variable)
            m_linkageFormula->bCanRestore = false;
        return true;
    }
    if (!cause && point.x() >= relationX) {
        // The height of the drop does not matter, as effects are appended at the end. The cell is
        // taken before the append, while the size still equals the new index.
        setCurrentCell(m_linkageFormula->listOutItems.size(), int(maxColNum + 1));
        m_linkageFormula->listOutItems.append(element);
        return true;
    }
    return false;
}

// Asks for the editor only where the defaults may not be enough. A device cause that took over the
// default zone is left as it is; if the type has no device in that zone, strZone0 is empty and the
// editor is requested.
void CElementContainer::requestEdit(FEPtr element)
{
    if (CElementKind::isDevice(element->nDevType) && m_strDefaultZone.isEmpty()) {
        element->strZone0 = QStringLiteral(" "); // placed without a zone
        emit elementEdit(element, true);
        return;
    }
    const int kind = element->nDevType;
    if (element->bOut || kind == FormulaDev_ZcpKey || kind == FormulaDev_ZcpLed || element->strZone0.isEmpty()
        || kind == FormulaDev_Variable)
        emit elementEdit(element, true);
}

void CElementContainer::setCurrentCell(int row, int col)
{
    m_iCurRow = row;
    m_iCurCol = col;
}

// ---------------------------------------------------------------------------
// Defaults of a new element

void CElementContainer::initElement(FEPtr element)
{
    if (!element)
        return;
    if (CElementKind::isDevice(element->nDevType))
        initDeviceElement(*element);
    else
        CElementKind::initSpecial(*element, m_nPanelId);
}

// The zone has to be set first, because nextDevNum compares and queries by strZone0. The default
// zone is used only if the project has a device of this type in it.
void CElementContainer::initDeviceElement(FormulaElement& e)
{
    e.strZone0 = isExistZoneByDevType(FormulaText::toInt(m_strDefaultZone), e.nDevType) ? m_strDefaultZone
                                                                                       : QString();
    e.nState = deviceState(e);
    e.strDevNum0 = nextDevNum(e);
}

// Effects start if their type can start and are disabled otherwise, with types 94 and 95 set to
// start regardless. Causes take the formula's own type as their state; only in a mixed formula
// does the device type decide, where a missing type or NORMAL becomes FAULT and SUPERVISE becomes
// ALARM.
int CElementContainer::deviceState(const FormulaElement& e) const
{
    const DevTypePtr type = config::instance()->getSysSetXmlInfo().deviceType.value(e.nDevType);
    if (e.bOut) {
        if (e.nDevType == 94 || e.nDevType == 95)
            return START_START;
        return type && type->bCanStart ? START_START : ISOLATE_DISABLE;
    }
    if (m_linkageFormula->type != FormulaType_Mix)
        return m_linkageFormula->type;
    if (e.nDevType == 91 || e.nDevType == 92)
        return ALARM;
    if (!type || type->uchEventType == NORMAL)
        return FAULT;
    return type->uchEventType == SUPERVISE ? int(ALARM) : int(type->uchEventType);
}

// Proposes the number after the highest one already used. With 3 used and the numbers 1 to 5 in
// the zone, the result is 4. If the zone has nothing higher, the highest used number is returned
// again.
QString CElementContainer::nextDevNum(const FormulaElement& e) const
{
    // The highest number of this type in this zone on the same side.
    QList<FEPtr> sameSide;
    if (e.bOut) {
        sameSide = m_linkageFormula->listOutItems;
    } else {
        for (const QList<FEPtr>& row : m_linkageFormula->listInItems)
            sameSide += row;
    }
    QString highest;
    for (const FEPtr& other : sameSide) {
        // Only elements that stand for one device count; the others do not take part in the
        // numbering.
        if (!other || other->nDevType != e.nDevType || other->strZone0 != e.strZone0 || other->getType() != ONEDEV)
            continue;
        if (highest.isEmpty() || FormulaText::toInt(other->strDevNum0) > FormulaText::toInt(highest))
            highest = other->strDevNum0;
    }
    if (e.strZone0.isEmpty())
        return highest;
    const QMap<QString, QString> numbers = dbManager::getDevNumMap(e.nDevType, e.strZone0);
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it) {
        if (FormulaText::toInt(it.key()) > FormulaText::toInt(highest))
            return it.key();
    }
    return highest;
}

// Both sides are compared as integers, so leading zeros in the stored zone do not matter. Zone 0
// never matches because of the first condition, and a failed query counts as no such zone.
bool CElementContainer::isExistZoneByDevType(int zone, int devType)
{
    QSqlQuery query(QSqlDatabase::database(dbManager::projectConnection(), false));
    const QString sql = QStringLiteral("select Count(1) as count from DeviceInfo where CAST(ZoneNo AS int)>0 "
                                       "and CAST(ZoneNo AS int) = %1 and DeviceType = %2")
                            .arg(zone)
                            .arg(devType);
    if (!query.exec(sql) || !query.next())
        return false;
    return query.value(QStringLiteral("count")).toInt() > 0;
}

// ---------------------------------------------------------------------------
// Relation

void CElementContainer::handleRelationClick()
{
    if (!m_linkageFormula)
        return;
    const bool offered = m_linkageFormula->isReceiveRestore();
    const bool stepped = m_linkageFormula->isStep();
    // The pop-up is built on the first click and reused afterwards, so everything below the block
    // is set again from the current formula on each click.
    if (!m_pWidgetSetCanRestore) {
        m_pWidgetSetCanRestore = new QWidgetSetCanRestore(
            offered || stepped ? QWidgetSetCanRestore::setRestore : QWidgetSetCanRestore::setAndOr, this);
        connect(m_pWidgetSetCanRestore, &QWidgetSetCanRestore::sendOk, this,
                &CElementContainer::handleSetCanRestoreOk);
        m_pWidgetSetCanRestore->move(90, 20);
    }
    // The visibility set here is also a record: handleSetCanRestoreOk takes over the restore flag
    // and the lifetime only if their controls are visible.
    m_pWidgetSetCanRestore->setCanRestoreVisible(offered);
    if (offered)
        m_pWidgetSetCanRestore->setCanRestore(m_linkageFormula->bCanRestore);
    m_pWidgetSetCanRestore->setLifetimeVisible(stepped);
    if (stepped)
        m_pWidgetSetCanRestore->setLifetime(m_linkageFormula->nLifeTime);
    m_pWidgetSetCanRestore->setNorNand(static_cast<unsigned char>(m_linkageFormula->linkType));
    m_pWidgetSetCanRestore->showNormal();
}

void CElementContainer::closeRelationPopup()
{
    if (m_pWidgetSetCanRestore)
        m_pWidgetSetCanRestore->hide();
}

// isOk is either AutoReset or the value of a link type. AutoReset means the normal link, with the
// restore flag from the pop-up; a link type is stored directly and clears the restore flag, so the
// two settings exclude each other.
void CElementContainer::handleSetCanRestoreOk(unsigned char isOk)
{
    if (!m_linkageFormula || !m_pWidgetSetCanRestore)
        return;
    // The execution count of a stepped formula is kept whatever the link.
    if (m_pWidgetSetCanRestore->isLifetimeVisible())
        m_linkageFormula->nLifeTime = m_pWidgetSetCanRestore->getLifetime();
    if (isOk == QWidgetSetCanRestore::AutoReset) {
        if (m_pWidgetSetCanRestore->isCanRestoreVisible())
            m_linkageFormula->bCanRestore = m_pWidgetSetCanRestore->getCanRestore();
        m_linkageFormula->linkType = FormulaLinkType_Normal;
    } else {
        m_linkageFormula->linkType = static_cast<FormulaLinkType>(isOk);
        m_linkageFormula->bCanRestore = false;
    }
    // None of these values moves a cell, so updating the relation cell is enough and the selection
    // survives. There is no relation cell while the formula has no causes.
    if (m_giRelation) {
        m_giRelation->m_bCanRestore = m_linkageFormula->bCanRestore;
        m_giRelation->m_nAndOrNot = m_linkageFormula->linkType;
        if (m_pWidgetSetCanRestore->isLifetimeVisible())
            m_giRelation->m_iLifetime = m_linkageFormula->nLifeTime;
        m_giRelation->update();
    }
}

// ---------------------------------------------------------------------------
// Selection, moves and deletion

void CElementContainer::scheduleRefresh()
{
    // The item that reported the move is still inside its own event handler;
    // the rebuild deletes it, so it runs once that handler has returned.
    QMetaObject::invokeMethod(this, "refreshScene", Qt::QueuedConnection);
}

// Only the current cell changes; the lists keep their order. Cells are laid out with
// setEditModel(false), so newPoint is still the item's own centre: the dragged cell becomes the
// selected one, and the rebuild brings back the connector lines that the drag switched off.
void CElementContainer::handleInItemMove(QPointF, QPointF newPoint)
{
    setCurrentCell(getYtoRow(newPoint.y()), getXtoCol(newPoint.x()));
    scheduleRefresh();
}

void CElementContainer::handleOutItemMove(QPointF, QPointF newPoint)
{
    setCurrentCell(getYtoRow(newPoint.y()), getXtoCol(newPoint.x()));
    scheduleRefresh();
}

void CElementContainer::deleteElementItem()
{
    if (!m_linkageFormula || !scene())
        return;
    const QList<QGraphicsItem*> selected = scene()->selectedItems();
    if (selected.isEmpty())
        return;
    // Resolve every cell first, so that exactly the selected elements go.
    QList<FEPtr> causes;
    QList<FEPtr> effects;
    for (QGraphicsItem* item : selected) {
        const int row = getYtoRow(item->y());
        const int col = getXtoCol(item->x());
        // Effects stand at column maxColNum + 1, causes below maxColNum, so the column tells which
        // list the row belongs to.
        if (col >= maxColNum) {
            if (row >= 0 && row < m_linkageFormula->listOutItems.size())
                effects.append(m_linkageFormula->listOutItems.at(row));
            // The selection moves to the effect above, or for a cause to the one on its left. At
            // the first place the index becomes -1 and the rebuild selects nothing. With several
            // cells, the last one visited decides.
            setCurrentCell(row - 1, col);
        } else {
            if (row >= 0 && row < m_linkageFormula->listInItems.size() && col >= 0
                && col < m_linkageFormula->listInItems.at(row).size())
                causes.append(m_linkageFormula->listInItems.at(row).at(col));
            setCurrentCell(row, col - 1);
        }
    }
    for (const FEPtr& e : effects)
        m_linkageFormula->listOutItems.removeOne(e);
    for (QList<FEPtr>& row : m_linkageFormula->listInItems)
        for (const FEPtr& e : causes)
            row.removeOne(e);
    refreshScene();
}

void CElementContainer::mousePressEvent(QMouseEvent* event)
{
    QGraphicsView::mousePressEvent(event);
}

void CElementContainer::keyPressEvent(QKeyEvent* event)
{
    QGraphicsView::keyPressEvent(event);
}
