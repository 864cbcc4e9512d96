/*
 * Shows a panel's log as six tables, one per kind, a page at a time. One number serves as LOGTYPE
 * value, tab index and index into the table array, so the order of the kinds and the enum must
 * agree. m_curLogType holds the kind on show and m_mapPage the zero-based page of each kind;
 * loadTableWidget turns the two into a fetch from the manager and then updates the page label and
 * buttons. Tab changes, the buttons and the manager's refresh signal all end in that method. The
 * slots are connected by object name, so renaming a widget disconnects it.
 */
#include "FormLog.h"

#include "COM/config.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const int kColumns = 6;
const int kKindCount = 6;

// page and table are object names. title and counted are source texts, only marked for translation
// here and translated where they are used; counted takes the record count as %1.
struct Kind
{
    LOGTYPE type;
    const char* page;
    const char* table;
    const char* title;
    const char* counted;
};

// The tabs are added in this order, so each entry must stand at the position equal to its type;
// otherwise showCount would title the wrong tab.
const Kind kKinds[] = {
    {LOGTYPE_ALARM, "Alarm", "tableWidget_Alarm", QT_TRANSLATE_NOOP("FormLog", "Alarm"),
     QT_TRANSLATE_NOOP("FormLog", "Alarm (%1)")},
    {LOGTYPE_SUERVISORY, "Supervisory", "tableWidget_Supervisory", QT_TRANSLATE_NOOP("FormLog", "Supervisory"),
     QT_TRANSLATE_NOOP("FormLog", "Supervisory (%1)")},
    {LOGTYPE_FAULT, "Fault", "tableWidget_Fault", QT_TRANSLATE_NOOP("FormLog", "Fault"),
     QT_TRANSLATE_NOOP("FormLog", "Fault (%1)")},
    {LOGTYPE_DISABLE, "Disable", "tableWidget_Disable", QT_TRANSLATE_NOOP("FormLog", "Disable"),
     QT_TRANSLATE_NOOP("FormLog", "Disable (%1)")},
    {LOGTYPE_STATUS, "Status", "tableWidget_Status", QT_TRANSLATE_NOOP("FormLog", "Status"),
     QT_TRANSLATE_NOOP("FormLog", "Status (%1)")},
    {LOGTYPE_ALLEVENTS, "AllEvents", "tableWidget_All", QT_TRANSLATE_NOOP("FormLog", "All Events"),
     QT_TRANSLATE_NOOP("FormLog", "All Events (%1)")},
};

QFont arial(bool bold)
{
    QFont font(QStringLiteral("Arial"), 12);
    font.setBold(bold);
    return font;
}

QPushButton* pushButton(QWidget* parent, const char* name, const char* text)
{
    auto* button = new QPushButton(QLatin1String(text), parent);
    button->setObjectName(QLatin1String(name));
    button->setFont(arial(true));
    return button;
}
} // namespace

// The form, built in code; it ends on the last tab so that the constructor's
// switch to the first one loads it.
struct Ui_FormLog
{
    QTabWidget* tabWidget;
    // Indexed by LOGTYPE, so each type in kKinds has to be below kKindCount.
    QTableWidget* tables[kKindCount];
    QPushButton* btnPrev;
    QLabel* label;
    QPushButton* btnNext;

    void setupUi(QWidget* form)
    {
        form->setObjectName(QStringLiteral("FormLog"));
        form->setWindowTitle(QStringLiteral("Form"));
        form->resize(748, 467);
        auto* box = new QVBoxLayout(form);
        tabWidget = new QTabWidget(form);
        tabWidget->setObjectName(QStringLiteral("tabWidget"));
        tabWidget->setFont(arial(true));
        for (const Kind& kind : kKinds) {
            auto* page = new QWidget(tabWidget);
            page->setObjectName(QLatin1String(kind.page));
            auto* grid = new QGridLayout(page);
            auto* table = new QTableWidget(0, kColumns, page);
            table->setObjectName(QLatin1String(kind.table));
            // The font is set explicitly because a table would otherwise inherit the tab widget's
            // bold one; All Events is the one table in regular weight.
            table->setFont(arial(kind.type != LOGTYPE_ALLEVENTS));
            grid->addWidget(table, 0, 0);
            tables[kind.type] = table;
            tabWidget->addTab(page, FormLog::tr(kind.title));
        }
        box->addWidget(tabWidget);
        auto* row = new QHBoxLayout;
        btnPrev = pushButton(form, "btnPrev", "prev");
        label = new QLabel(QStringLiteral("1/1"), form);
        label->setObjectName(QStringLiteral("label"));
        label->setFont(arial(true));
        btnNext = pushButton(form, "btnNext", "next");
        row->addStretch(1);
        row->addWidget(btnPrev);
        row->addWidget(label);
        row->addWidget(btnNext);
        row->addStretch(1);
        box->addLayout(row);
        tabWidget->setCurrentIndex(LOGTYPE_ALLEVENTS);
        // Connected last, so the tab changes made while building do not reach
        // on_tabWidget_currentChanged before init has filled m_mapTable.
        QMetaObject::connectSlotsByName(form);
    }
};

FormLog::FormLog(dbManager* manager, int panelId, QWidget* parent)
    : QWidget(parent), ui(new Ui_FormLog)
{
    Q_UNUSED(panelId) // the manager serves one panel already
    ui->setupUi(this);
    // Null when the manager is of another class; the counts are then 0, the tables empty and the
    // label reads "0/0".
    m_pManager = qobject_cast<logManager*>(manager);
    if (m_pManager) {
        connect(m_pManager, &dbManager::sigRefreshUI, this, [this] {
            showCount();
            loadTableWidget(m_curLogType);
        });
    }
    m_curLogType = LOGTYPE_ALARM;
    init();
    showCount();
}

FormLog::~FormLog()
{
    delete ui;
}

void FormLog::init()
{
    // The map must be filled before the tab switch below, since that switch loads the first table
    // through it and a kind without a table is skipped.
    for (const Kind& kind : kKinds)
        m_mapTable.insert(kind.type, ui->tables[kind.type]);
    const QStringList headers = {tr("Time"), tr("Event Type"), tr("Code"), tr("Dev Type"), tr("Details"), tr("Panel")};
    for (QTableWidget* table : qAsConst(m_mapTable)) {
        table->setColumnCount(kColumns);
        table->setHorizontalHeaderLabels(headers);
    }
    ui->tabWidget->setCurrentIndex(LOGTYPE_ALARM);
}

void FormLog::showCount()
{
    for (const Kind& kind : kKinds) {
        const int count = m_pManager ? m_pManager->getLogCount(kind.type) : 0;
        ui->tabWidget->setTabText(kind.type, tr(kind.counted).arg(count));
    }
}

// Rounds up: 250 records give 2 full pages and one more, 3; 200 give 2; an empty log gives 0
// pages, not 1.
int FormLog::pageCount(LOGTYPE type)
{
    const int count = m_pManager ? m_pManager->getLogCount(type) : 0;
    return count / PageSize + (count % PageSize ? 1 : 0);
}

QList<LogInfoPtr> FormLog::getShowData(LOGTYPE type)
{
    // The index operator adds page 0 for a kind not opened yet. Page 2 reads up to 100 records
    // from offset 200. Each kind keeps its page while other tabs are shown.
    const int page = m_mapPage[type];
    return m_pManager ? m_pManager->getLog(type, page * PageSize, PageSize) : QList<LogInfoPtr>();
}

// A panel type not listed here, or no manager, gives an empty format, and loadTableWidget then
// leaves the time column blank.
QString FormLog::timeFormat() const
{
    switch (m_pManager ? m_pManager->m_nPanelType : 0) {
    case Lumox_LPCB:
        return QStringLiteral("yyyy-MM-dd hh:mm:ss");
    case CONTROLLER_VelaN:
        return QStringLiteral("hh:mm yy-MM");
    case CONTROLLER_Lumo8:
        return QStringLiteral("MM-dd hh:mm");
    default:
        return QString();
    }
}

void FormLog::loadTableWidget(LOGTYPE type)
{
    const QString format = timeFormat();
    const QList<LogInfoPtr> logs = getShowData(type);
    QTableWidget* table = m_mapTable.value(type);
    if (!table)
        return;
    table->clearContents();
    table->setRowCount(logs.size());
    // The first record fetched stands on the last row: the latest on top.
    for (int i = 0; i < logs.size(); ++i) {
        const LogInfoPtr& log = logs.at(i);
        // With three records, i = 0 goes to row 2 and i = 2 to row 0. The order is turned within
        // the fetched page only.
        const int row = logs.size() - 1 - i;
        const QString devType = QStringLiteral("%1-%2")
                                    .arg(log->nDeviceType, 2, 10, QLatin1Char('0'))
                                    .arg(config::instance()->devType2name(static_cast<uchar>(log->nDeviceType)));
        // The order must match the headers set in init.
        const QStringList cells = {format.isEmpty() ? QString() : log->dtShowTime.toString(format),
                                   log->strRecordName,
                                   log->strDeviceNumber,
                                   devType,
                                   log->strContent,
                                   QString::number(log->nControllerId)};
        for (int c = 0; c < cells.size(); ++c)
            table->setItem(row, c, new QTableWidgetItem(cells.at(c)));
    }
    table->resizeColumnsToContents();
    // Works on m_curLogType rather than on type; the callers here pass the same kind.
    showPageInfo();
}

void FormLog::showPageInfo()
{
    const int pages = pageCount(m_curLogType);
    const int shown = m_mapPage[m_curLogType] + 1;
    // An empty log has 0 pages while shown is 1, so qMin makes the label "0/0" and both buttons
    // are disabled. On the second page of 250 records it reads "2/3" with both enabled.
    ui->label->setText(QStringLiteral("%1/%2").arg(qMin(shown, pages)).arg(pages));
    ui->btnPrev->setEnabled(shown > 1);
    ui->btnNext->setEnabled(shown < pages);
}

void FormLog::on_tabWidget_currentChanged(int index)
{
    // Qt reports index -1 when no tab is current; the check keeps such values out of the cast.
    if (index < LOGTYPE_ALARM || index > LOGTYPE_ALLEVENTS)
        return;
    m_curLogType = static_cast<LOGTYPE>(index);
    loadTableWidget(m_curLogType);
}

void FormLog::on_btnPrev_clicked()
{
    int& page = m_mapPage[m_curLogType];
    page = page >= 2 ? page - 1 : 0;
    loadTableWidget(m_curLogType);
    showPageInfo();
}

void FormLog::on_btnNext_clicked()
{
    const int last = pageCount(m_curLogType) - 1;
    int& page = m_mapPage[m_curLogType];
    // On the last page the number stays, and a page beyond the end is pulled back to it. For an
    // empty log last is -1, which qMax turns into 0, so no negative offset is requested.
    page = qMax(0, page < last ? page + 1 : last);
    loadTableWidget(m_curLogType);
    showPageInfo();
}
