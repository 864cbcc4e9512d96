#ifndef CELEMENTCONTAINER_H
#define CELEMENTCONTAINER_H

#include "COM/global.h"

#include <QGraphicsView>
#include <QPointF>
#include <QString>

class CRelationGraphicsItem;
class QWidgetSetCanRestore;

// The formula grid: the cause rows, the relation cell and the effect column
// of the working copy of one formula. Palette drops add elements with their
// defaults, the relation cell opens the relation settings, and every change
// rebuilds all cells from the working copy.
class CElementContainer : public QGraphicsView
{
    Q_OBJECT
public:
    explicit CElementContainer(QWidget* parent = nullptr);

    void setPanelId(int panelId) { m_nPanelId = panelId; }
    void setFormula(FormulaPtr formula) { m_linkageFormula = formula; }

    void deleteElementItem();
    // Closes the relation settings: they belong to the formula shown now.
    void closeRelationPopup();

    // Cell centres and the cells of scene positions.
    qreal getColtoX(int col) const { return col * m_w + m_w / 2; }
    qreal getRowtoY(int row) const { return row * m_h + m_h / 2; }
    int getXtoCol(qreal x) const { return int((x - m_w / 2) / m_w); }
    int getYtoRow(qreal y) const { return int((y - m_h / 2) / m_h); }

    // Gives a new element of the working copy its starting values.
    void initElement(FEPtr element);
    // Whether devices of the type have the zone (numbers as integers).
    static bool isExistZoneByDevType(int zone, int devType);

    int m_iCurRow;
    int m_iCurCol;
    qreal maxColNum;
    qreal maxRowNum;
    qreal m_w;
    qreal m_h;
    FormulaPtr m_linkageFormula;
    QString m_strDefaultZone;
    int m_iItemCount;
    CRelationGraphicsItem* m_giRelation;
    QWidgetSetCanRestore* m_pWidgetSetCanRestore;
    int m_nPanelId;

signals:
    void elementEdit(FEPtr element, bool isNew);

public slots:
    void refreshScene();
    void handleInItemMove(QPointF oldPoint, QPointF newPoint);
    void handleOutItemMove(QPointF oldPoint, QPointF newPoint);
    void handleRelationClick();
    void handleSetCanRestoreOk(unsigned char isOk);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Drop steps; false refuses the drop.
    bool checkLimits();
    bool placeElement(FEPtr element, int side, const QPointF& point);
    void requestEdit(FEPtr element);
    void initDeviceElement(FormulaElement& element);
    int deviceState(const FormulaElement& element) const;
    QString nextDevNum(const FormulaElement& element) const;
    void setCurrentCell(int row, int col);
    void scheduleRefresh();
    void addCauseRows();
    void addEffects();
    void addConnectors();
    void updateSceneRect();
};

#endif // CELEMENTCONTAINER_H
