#ifndef FORMLOG_H
#define FORMLOG_H

#include "COM/global.h"
#include "Manager/logManager.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

struct Ui_FormLog;
class QTableWidget;

// The event log uploaded from one panel: six tabs by log kind, each paged
// by 100 records, the record counts in the tab titles. It only reads.
class FormLog : public QWidget
{
    Q_OBJECT
public:
    FormLog(dbManager* manager, int panelId, QWidget* parent = nullptr);
    ~FormLog() override;

    enum { PageSize = 100 };

private slots:
    void on_tabWidget_currentChanged(int index);
    void on_btnPrev_clicked();
    void on_btnNext_clicked();

private:
    void init();
    void showCount();
    QList<LogInfoPtr> getShowData(LOGTYPE type);
    void loadTableWidget(LOGTYPE type);
    void showPageInfo();
    int pageCount(LOGTYPE type);
    QString timeFormat() const;

    Ui_FormLog* ui;
    QMap<LOGTYPE, QTableWidget*> m_mapTable;
    QMap<LOGTYPE, int> m_mapPage;
    LOGTYPE m_curLogType = LOGTYPE_ALARM;
    // The node's manager, not owned; a page kept hidden may outlive it.
    QPointer<logManager> m_pManager;
};

#endif // FORMLOG_H
