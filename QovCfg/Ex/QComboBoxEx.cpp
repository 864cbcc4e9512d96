#include "QComboBoxEx.h"

#include "Ex/QListWidgetEx.h"
#include "UI/Delegate/QDelegateComboxItem.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QToolButton>

namespace {
const int kCellHeight = 60;
const int kPopupHeight = 350;
const int kGridHeight = 300;
}

QComboBoxEx::QComboBoxEx(QWidget* parent)
    : QComboBox(parent)
{
    m_pListView = new QListWidgetEx(this);
    // The model first: setView hands the combo's model to the view, and a
    // QListWidget refuses any model but its own.
    setModel(m_pListView->model());
    setView(m_pListView);

    QWidget* container = popupContainer();
    m_pBtnOk = new QToolButton(container);
    m_pBtnOk->setText(tr("Ok"));
    m_pBtnClose = new QToolButton(container);
    m_pBtnClose->setText(tr("Close"));
    connect(m_pBtnOk, &QToolButton::clicked, this, &QComboBoxEx::slotBtnOK);
    connect(m_pBtnClose, &QToolButton::clicked, this, &QComboBoxEx::slotBtnClose);
    setShowToolTip(false);
}

QComboBoxEx::~QComboBoxEx() = default;

QWidget* QComboBoxEx::popupContainer() const
{
    return m_pListView->parentWidget();
}

void QComboBoxEx::setShowToolTip(bool on)
{
    if (on) {
        m_iItemWidth = 170;
        m_iRowItemCount = 4;
        m_pListView->setItemDelegate(new QDelegateComboxItem(m_pListView));
    } else {
        m_iItemWidth = 140;
        m_iRowItemCount = 5;
    }
    m_pListView->setGridSize(QSize(m_iItemWidth, kCellHeight));
}

QColor QComboBoxEx::cellColor(int i, int rowItemCount)
{
    static const QColor a(190, 190, 190);
    static const QColor b(220, 220, 220);
    if (rowItemCount <= 0 || rowItemCount % 2 != 0)
        return i % 2 == 0 ? a : b;
    // With an even row length the colours must also flip from row to row.
    return ((i % 2) ^ ((i / rowItemCount) % 2)) == 0 ? a : b;
}

void QComboBoxEx::showPopup()
{
    const QFont font(QStringLiteral("Arial"), 9, QFont::Normal);
    for (int i = 0; i < m_pListView->count(); ++i) {
        QListWidgetItem* item = m_pListView->item(i);
        item->setSizeHint(QSize(m_iItemWidth, kCellHeight));
        item->setFont(font);
        item->setBackground(cellColor(i, m_iRowItemCount));
    }

    const int w = m_iRowItemCount * m_iItemWidth + m_iRowItemCount + 56;
    QRect desktop(0, 0, 800, 600);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        desktop = screen->virtualGeometry();
    QWidget* container = popupContainer();
    container->setGeometry((desktop.width() - w) / 2, (desktop.height() - kPopupHeight) / 2,
                           w, kPopupHeight);
    container->show();
    // The container lays its view out when shown; the grid's own placement
    // must come after that and must not be undone by it later.
    if (QLayout* layout = container->layout()) {
        layout->activate();
        layout->setEnabled(false);
    }
    m_pListView->setGeometry(1, 1, w - 2, kGridHeight);
    m_pBtnOk->setGeometry(200, 303, 100, 45);
    m_pBtnClose->setGeometry(320, 303, 100, 45);
    m_pBtnOk->show();
    m_pBtnClose->show();
}

void QComboBoxEx::slotBtnOK()
{
    const QModelIndex current = m_pListView->currentIndex();
    if (current.isValid()) {
        const int row = current.row();
        setCurrentIndex(row);
        emit activated(row);
        const QString text = itemText(row);
        emit textActivated(text);
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        // The key and LED editor connects the text form by name.
        emit activated(text);
        QT_WARNING_POP
    }
    hidePopup();
}

void QComboBoxEx::slotBtnClose()
{
    hidePopup();
}
