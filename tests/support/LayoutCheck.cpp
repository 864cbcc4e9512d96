/*
 * Measures a laid-out dialog and turns what does not fit into lines of text. layoutFaults walks
 * the widgets below the dialog, keeps the visible ones a user reads or works with, and puts each
 * through three independent checks: its distance from the dialog's edge, an ancestor cutting it
 * off, and its text against the room it has. Sizes come from the widgets' own fonts and styles as
 * they are at the call, so the layout must be settled before it.
 */
#include "LayoutCheck.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>

namespace {

QString nameOf(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The inner parts of a combo box, spin box or view (its line edit, scroll
// bars, cell widgets) belong to that field.
bool partOfField(const QWidget* w, const QWidget* dialog)
{
    // The walk ends at the dialog, so a dialog that itself sits inside a scroll area does not turn
    // its widgets into parts of a field.
    for (const QWidget* p = w->parentWidget(); p && p != dialog; p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p)
            || qobject_cast<const QAbstractScrollArea*>(p))
            return true;
    return false;
}

bool isField(const QWidget* w)
{
    // A label without text, such as one showing only a picture, is no field and is left out of
    // every check.
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return !label->text().isEmpty();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w)
           || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
           || qobject_cast<const QAbstractScrollArea*>(w);
}

int iconWidth(const QAbstractButton* b)
{
    // The 4 pixels stand for the gap between icon and text: a 16 pixel icon takes 20.
    return b->icon().isNull() ? 0 : b->iconSize().width() + 4;
}

// Why the widget's text is not whole, or an empty text.
QString textFault(QWidget* w)
{
    const QFontMetrics fm = w->fontMetrics();
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // Wrapped and rich text have no one fixed size to compare with, so these labels pass
        // without a text check.
        if (label->wordWrap() || Qt::mightBeRichText(label->text()))
            return QString();
        // With TextShowMnemonic the "&" of a shortcut takes no width: "&Open" is measured as
        // "Open". Line breaks in the text count towards the height.
        const QSize need = fm.size(Qt::TextShowMnemonic, label->text());
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                          -label->margin());
        if (need.width() > room.width() || need.height() > room.height())
            return QStringLiteral("text \"%1\" needs %2x%3, has %4x%5")
                .arg(label->text()).arg(need.width()).arg(need.height()).arg(room.width()).arg(room.height());
        return QString();
    }
    // Must come before the QAbstractButton case, since a tool button is one too. An icon-only
    // button needs 0 and so is never reported; the icon's width counts only where it stands beside
    // the text.
    if (auto* tool = qobject_cast<QToolButton*>(w)) {
        const int need = tool->toolButtonStyle() == Qt::ToolButtonIconOnly ? 0
                         : fm.horizontalAdvance(tool->text()) + 4
                               + (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon ? iconWidth(tool) : 0);
        if (need > tool->width())
            return QStringLiteral("text \"%1\" needs %2 px, has %3").arg(tool->text()).arg(need).arg(tool->width());
        return QString();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        // The style tells how much room the contents get. Check boxes and radio buttons have their
        // own sub-elements, because their indicator takes part of the width.
        QStyle::SubElement part = QStyle::SE_PushButtonContents;
        if (qobject_cast<QCheckBox*>(button))
            part = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<QRadioButton*>(button))
            part = QStyle::SE_RadioButtonContents;
        const QRect room = button->style()->subElementRect(part, &option, button);
        const QSize text = fm.size(Qt::TextShowMnemonic, button->text());
        const int need = text.width() + iconWidth(button);
        if (need > room.width() || text.height() > room.height())
            return QStringLiteral("text \"%1\" needs %2x%3, has %4x%5")
                .arg(button->text()).arg(need).arg(text.height()).arg(room.width()).arg(room.height());
        return QString();
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        option.currentText = combo->currentText();
        // The edit field is what the style leaves beside the arrow, so only that part may hold the
        // text.
        const QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                          QStyle::SC_ComboBoxEditField, combo);
        // The label is drawn a pixel in from each side, a line edit's text two.
        const int need = fm.horizontalAdvance(combo->currentText()) + (combo->isEditable() ? 4 : 2);
        if (need > room.width())
            return QStringLiteral("current text \"%1\" needs %2 px, has %3")
                .arg(combo->currentText()).arg(need).arg(room.width());
        return QString();
    }
    if (auto* table = qobject_cast<QTableView*>(w)) {
        QHeaderView* header = table->horizontalHeader();
        if (header->isHidden() || !table->model())
            return QString();
        // The header margin applies on both sides. With a margin of 4, a 55 pixel text needs 63
        // and is clipped in a section of 60.
        const int padding = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        // All clipped sections of a table are gathered into one fault.
        QStringList clipped;
        for (int section = 0; section < header->count(); ++section) {
            if (header->isSectionHidden(section))
                continue;
            const QString text = table->model()->headerData(section, Qt::Horizontal).toString();
            if (header->fontMetrics().horizontalAdvance(text) + padding > header->sectionSize(section))
                clipped << text;
        }
        return clipped.isEmpty() ? QString() : QStringLiteral("headers clipped: ") + clipped.join(QStringLiteral(", "));
    }
    return QString();
}

// The ancestor (up to the dialog) that cuts the widget off, or null.
const QWidget* clippedBy(const QWidget* w, const QWidget* dialog)
{
    // Stops short of the dialog, whose own edge the margin check in layoutFaults covers. The
    // nearest ancestor that cuts the widget off is returned.
    for (const QWidget* p = w->parentWidget(); p && p != dialog; p = p->parentWidget()) {
        const QRect r(w->mapTo(p, QPoint(0, 0)), w->size());
        if (!p->rect().contains(r))
            return p;
    }
    return nullptr;
}

} // namespace

QStringList layoutFaults(QWidget* dialog, int margin, const QStringList& edgeToEdge)
{
    QStringList faults;
    // Both rectangles are in the parent's coordinates. A dialog that is a window of its own has
    // screen coordinates instead and is left out.
    if (!dialog->isWindow() && dialog->parentWidget()
        && !dialog->parentWidget()->rect().contains(dialog->geometry()))
        faults << QStringLiteral("%1 at (%2,%3) %4x%5 reaches past its parent of %6x%7")
                      .arg(nameOf(dialog)).arg(dialog->x()).arg(dialog->y()).arg(dialog->width())
                      .arg(dialog->height()).arg(dialog->parentWidget()->width()).arg(dialog->parentWidget()->height());
    // With a margin of 10, a 400x300 contents rectangle at (0,0) leaves 380x280 from (10,10); a
    // field at x = 5 is then reported.
    const QRect inner = dialog->contentsRect().adjusted(margin, margin, -margin, -margin);
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        // isVisibleTo asks whether the widget would show if the dialog did, so the check also
        // works on a dialog not shown yet and passes over fields on hidden pages.
        if (!w->isVisibleTo(dialog) || !isField(w) || partOfField(w, dialog) || edgeToEdge.contains(w->objectName()))
            continue;
        // findChildren goes down through all levels, so a position relative to the direct parent
        // has to be mapped to the dialog first.
        const QRect r(w->mapTo(dialog, QPoint(0, 0)), w->size());
        if (!inner.contains(r))
            faults << QStringLiteral("%1 at (%2,%3) %4x%5 is not %6 px inside %7x%8")
                          .arg(nameOf(w)).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(margin)
                          .arg(dialog->width()).arg(dialog->height());
        if (const QWidget* cut = clippedBy(w, dialog))
            faults << QStringLiteral("%1 is cut off by %2").arg(nameOf(w), nameOf(cut));
        const QString text = textFault(w);
        if (!text.isEmpty())
            faults << nameOf(w) + QStringLiteral(": ") + text;
    }
    return faults;
}
