/*
 * Builds the common parts of a pop-up from top to bottom. build must come first, as it makes the
 * frame and layout the other calls append to; the order of the later calls is the order on screen,
 * so addButtons comes last. The widgets belong to the frame through Qt's parents, and Parts merely
 * points to them.
 */
#include "KeyPopupFrame.h"

#include "UI/formula/QWidgetPopup.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace KeyPopupFrame {

// parent may be null; the caller then has to give the box a parent or put it in a layout, or
// nothing frees it.
QComboBox* combo(QWidget* parent, const char* name, bool editable)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(editable);
    return box;
}

Parts build(QWidget* form, const QString& title)
{
    auto* outer = new QVBoxLayout(form);
    outer->setContentsMargins(0, 0, 0, 0);
    Parts parts;
    parts.frame = new QFrame(form);
    parts.frame->setObjectName(QStringLiteral("frame_set"));
    // The selector confines the gradient and border to the frame itself; without it the labels and
    // boxes inside would take them too. It depends on the object name set just above.
    parts.frame->setStyleSheet(QStringLiteral(
        "#frame_set { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(230, 238, 255, 255), "
        "stop:1 rgba(240, 240, 240, 255)); border: 1px solid rgb(148, 148, 148); }"));
    outer->addWidget(parts.frame);
    parts.box = new QVBoxLayout(parts.frame);
    parts.title = new QLabel(title, parts.frame);
    parts.title->setObjectName(QStringLiteral("labSetTitle"));
    QWidgetPopup::setTitleStrip(parts.title);
    parts.box->addWidget(parts.title);
    return parts;
}

void addFunction(const Parts& parts, const QString& caption, QLabel** label, QComboBox** function,
                 QStackedWidget** pages)
{
    auto* row = new QHBoxLayout;
    *label = new QLabel(caption, parts.frame);
    (*label)->setObjectName(QStringLiteral("label"));
    *function = new QComboBox(parts.frame);
    (*function)->setObjectName(QStringLiteral("comboBox_function"));
    (*function)->setStyleSheet(QStringLiteral("color: rgb(0, 0, 0);"));
    row->addWidget(*label);
    row->addWidget(*function, 1);
    parts.box->addLayout(row);
    *pages = new QStackedWidget(parts.frame);
    (*pages)->setObjectName(QStringLiteral("stackedWidget"));
    // The stretch gives the stack the spare height, while the rows around it keep theirs.
    parts.box->addWidget(*pages, 1);
}

void addButtons(const Parts& parts, const QString& ok, const QString& cancel, QPushButton** okButton,
                QPushButton** cancelButton)
{
    auto* row = new QHBoxLayout;
    *okButton = new QPushButton(ok, parts.frame);
    (*okButton)->setObjectName(QStringLiteral("btn_ok"));
    *cancelButton = new QPushButton(cancel, parts.frame);
    (*cancelButton)->setObjectName(QStringLiteral("btn_cancel"));
    // The stretch in front pushes both buttons to the right edge.
    row->addStretch(1);
    row->addWidget(*okButton);
    row->addWidget(*cancelButton);
    parts.box->addLayout(row);
}

} // namespace KeyPopupFrame
