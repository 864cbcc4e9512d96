/*
 * Answers the modal windows and menus a test brings up, so that a blocking exec() in the tested
 * code returns. The test queues answers before the action; a timer, which also runs inside nested
 * event loops, finds the window in front, and answer() records it, takes the first queued answer
 * that fits its kind and runs it, or dismisses the window when none fits. What was shown, which
 * button was pressed and what went wrong is gathered in lists for the test to read afterwards. A
 * wrong answer is noted as an error and the window is still closed, so a test fails rather than
 * hangs.
 */
#include "ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

namespace {
// Button and menu texts carry "&" for their shortcut; without it "&Save" equals "Save".
// Comparisons pass both sides through here.
QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

QString describe(QWidget* widget)
{
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(':') + widget->windowTitle();
}
} // namespace

ModalDriver::ModalDriver(QObject* parent)
    : QObject(parent), m_timer(new QTimer(this))
{
    // Progress windows come and go with the work they show. Left in the list of windows to answer,
    // they would be rejected by defaultAnswer.
    m_ignored << QStringLiteral("progressDlg") << QStringLiteral("QProgressDialog");
    m_timer->setInterval(10);
    connect(m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    m_timer->start();
}

ModalDriver::~ModalDriver() = default;

void ModalDriver::answerBox(int standardButton)
{
    m_queue.enqueue({BoxKind, [this, standardButton](QWidget* w) { pressBox(w, standardButton); }});
}

void ModalDriver::fillDialog(const QVariantMap& fields, const QString& press)
{
    m_queue.enqueue({DialogKind, [this, fields, press](QWidget* w) { fill(w, fields, press); }});
}

// The cast holds because takeAnswer gives a RejectKind answer only to windows that kindOf found to
// be dialogs.
void ModalDriver::rejectDialog()
{
    m_queue.enqueue({RejectKind, [](QWidget* w) { static_cast<QDialog*>(w)->reject(); }});
}

void ModalDriver::handleModal(const std::function<void(QWidget*)>& act)
{
    m_queue.enqueue({AnyModalKind, act});
}

void ModalDriver::answerFile(const QString& path)
{
    m_queue.enqueue({FileKind, [path](QWidget* w) {
                         auto* dialog = static_cast<QFileDialog*>(w);
                         // An empty path stands for the user cancelling.
                         if (path.isEmpty()) {
                             dialog->reject();
                             return;
                         }
                         // Typed as a user would: the dialog's own selectFile waits for
                         // its folder model, which loads in the background.
                         const QFileInfo file(path);
                         // The folder is set first, so that the bare file name typed below is
                         // resolved in it.
                         dialog->setDirectory(file.absolutePath());
                         if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                             name->setText(file.fileName());
                         else
                             dialog->selectFile(path);
                         // Called through QDialog because QFileDialog's own accept() is protected;
                         // being virtual, it still runs.
                         static_cast<QDialog*>(dialog)->accept(); // as the OK button: an existing file may be questioned
                     }});
}

void ModalDriver::answerColor(const QColor& color)
{
    m_queue.enqueue({ColorKind, [color](QWidget* w) {
                         auto* dialog = static_cast<QColorDialog*>(w);
                         // An invalid colour stands for cancelling, as an empty path does in
                         // answerFile.
                         if (!color.isValid()) {
                             dialog->reject();
                             return;
                         }
                         dialog->setCurrentColor(color);
                         dialog->accept();
                     }});
}

void ModalDriver::chooseMenu(const QString& text, const std::function<void()>& first)
{
    m_queue.enqueue({MenuKind, [this, text, first](QWidget* w) {
                         auto* menu = static_cast<QMenu*>(w);
                         // Runs while the menu is still open and before an entry is chosen, so the
                         // caller can look at the menu or change something behind it.
                         if (first)
                             first();
                         if (text.isEmpty()) {
                             menu->close();
                             return;
                         }
                         for (QAction* action : menu->actions()) {
                             if (plain(action->text()) != plain(text))
                                 continue;
                             const QPoint at = menu->actionGeometry(action).center();
                             QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
                             if (menu->isVisible()) // the click did not reach the entry
                                 action->trigger(), menu->close();
                             return;
                         }
                         // Reached when no entry has the text. The menu must still be closed, or
                         // its exec() would go on waiting.
                         m_errors << QStringLiteral("no menu entry \"%1\"").arg(text);
                         menu->close();
                     }});
}

void ModalDriver::clear()
{
    // Drops answers not used yet together with the records. The ignored names and the timer stay,
    // so the driver goes on working.
    m_queue.clear();
    m_boxes.clear();
    m_menus.clear();
    m_disabledMenus.clear();
    m_seen.clear();
    m_errors.clear();
}

void ModalDriver::ignore(const QString& classOrObjectName)
{
    m_ignored << classOrObjectName;
}

bool ModalDriver::waitFor(const std::function<bool()>& done, int ms)
{
    // qWaitFor keeps the event loop running, so windows that open during the wait are still polled
    // and answered.
    return QTest::qWaitFor(done, ms);
}

bool ModalDriver::ignored(QWidget* widget) const
{
    // Base classes count too: a subclass of QProgressDialog is ignored without being named itself.
    for (const QMetaObject* meta = widget->metaObject(); meta; meta = meta->superClass()) {
        if (m_ignored.contains(QString::fromLatin1(meta->className())))
            return true;
    }
    return m_ignored.contains(widget->objectName());
}

void ModalDriver::poll()
{
    // A menu opened from a modal dialog lies in front of it and holds the input, so it is looked
    // for first.
    QWidget* target = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!target)
        target = QApplication::activeModalWidget();
    // A window whose answer is pending or still running is m_busy. Without that test, each tick
    // would queue another answer for it.
    if (!target || !target->isVisible() || target == m_busy || ignored(target))
        return;
    // Answer from the event loop, not from this timer: an answer that opens
    // another modal window must not hold up the next poll.
    m_busy = target;
    // The window may be destroyed before the queued call runs; the guard is then null and nothing
    // is answered.
    QPointer<QWidget> guard(target);
    QMetaObject::invokeMethod(this, [this, guard]() {
        if (guard && guard->isVisible())
            answer(guard);
        // The answer may have opened a second window, which then took over m_busy. Only a mark
        // that still names this window is removed.
        if (m_busy == guard)
            m_busy = nullptr;
    }, Qt::QueuedConnection);
}

ModalDriver::Kind ModalDriver::kindOf(QWidget* widget)
{
    // Order matters: message boxes, file dialogs and colour dialogs are QDialogs too, so the
    // general test comes after theirs.
    if (qobject_cast<QMenu*>(widget))
        return MenuKind;
    if (qobject_cast<QMessageBox*>(widget))
        return BoxKind;
    if (qobject_cast<QFileDialog*>(widget))
        return FileKind;
    if (qobject_cast<QColorDialog*>(widget))
        return ColorKind;
    if (qobject_cast<QDialog*>(widget))
        return DialogKind;
    return AnyModalKind;
}

bool ModalDriver::takeAnswer(Kind kind, Answer* out)
{
    // Takes the oldest answer that fits, not simply the head of the queue. With a file answer
    // queued before a box answer, a message box gets the second and the first waits for its file
    // dialog. A handleModal answer fits everything but a menu; a rejectDialog answer does not fit
    // a message box.
    for (int i = 0; i < m_queue.size(); ++i) {
        const Kind k = m_queue.at(i).kind;
        const bool match = k == kind || (k == AnyModalKind && kind != MenuKind)
                           || (k == RejectKind && (kind == DialogKind || kind == FileKind || kind == ColorKind));
        if (match) {
            *out = m_queue.takeAt(i);
            return true;
        }
    }
    return false;
}

void ModalDriver::answer(QWidget* widget)
{
    const Kind kind = kindOf(widget);
    // All records are made before the answer runs, as it may close or destroy the window and let
    // the next one appear.
    m_seen << describe(widget);
    if (kind == MenuKind) {
        QStringList entries;
        QStringList disabled;
        for (QAction* action : widget->actions()) {
            if (action->isSeparator())
                continue;
            entries << plain(action->text());
            if (!action->isEnabled())
                disabled << plain(action->text());
        }
        m_menus << entries;
        m_disabledMenus << disabled;
    }
    // The button's text stays empty here; pressBox fills it in on this last entry.
    if (auto* box = qobject_cast<QMessageBox*>(widget))
        m_boxes << Box{box->windowTitle(), box->text(), QString(), int(box->icon())};

    Answer next;
    if (takeAnswer(kind, &next))
        next.act(widget);
    else
        defaultAnswer(widget, kind);
}

void ModalDriver::defaultAnswer(QWidget* widget, Kind kind)
{
    // With nothing queued the window is dismissed in the way that declines, so an unexpected one
    // cannot block the test.
    switch (kind) {
    case MenuKind:
        widget->close();
        break;
    case BoxKind:
        pressBox(widget, QMessageBox::NoButton);
        break;
    default:
        if (auto* dialog = qobject_cast<QDialog*>(widget))
            dialog->reject();
        else
            widget->close();
        break;
    }
}

void ModalDriver::pressBox(QWidget* widget, int standardButton)
{
    auto* box = static_cast<QMessageBox*>(widget);
    QAbstractButton* button = nullptr;
    // A missing button is noted as an error, but the search below goes on so that the box still
    // closes.
    if (standardButton != QMessageBox::NoButton) {
        button = box->button(static_cast<QMessageBox::StandardButton>(standardButton));
        if (!button)
            m_errors << QStringLiteral("box \"%1\" has no button %2").arg(box->text()).arg(standardButton);
    }
    if (!button)
        button = box->escapeButton();
    // Each step acts only while no button is found: the escape button, then one with the reject
    // role, then one with the no role, then the default, then the first. A Yes/No box without an
    // escape button is thus answered No.
    for (QMessageBox::ButtonRole role : {QMessageBox::RejectRole, QMessageBox::NoRole}) {
        for (QAbstractButton* candidate : box->buttons()) {
            if (!button && box->buttonRole(candidate) == role)
                button = candidate;
        }
    }
    if (!button)
        button = box->defaultButton();
    if (!button && !box->buttons().isEmpty())
        button = box->buttons().first();
    // Written before the click, because the click may bring up another box, whose entry would then
    // be the last.
    if (!m_boxes.isEmpty() && button)
        m_boxes.last().button = plain(button->text());
    if (button)
        button->click();
    else
        box->reject();
}

void ModalDriver::fill(QWidget* dialog, const QVariantMap& fields, const QString& press)
{
    // Ends the filling: the reason is recorded and the dialog dismissed without pressing anything,
    // though fields filled before stay changed.
    auto fail = [this, dialog](const QString& why) {
        m_errors << why;
        if (auto* d = qobject_cast<QDialog*>(dialog))
            d->reject();
        else
            dialog->close();
    };
    // A QVariantMap is sorted by key, so the widgets are filled in the order of their object
    // names, not in the order the test listed them. Where filling one field resets another, two
    // fillDialog calls cannot help; the names decide.
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        QWidget* w = dialog->findChild<QWidget*>(it.key());
        const QVariant value = it.value();
        if (!w)
            return fail(QStringLiteral("no widget \"%1\" in %2").arg(it.key(), describe(dialog)));
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            edit->selectAll();
            edit->del();
            edit->insert(value.toString()); // as typed: validator, textEdited
        } else if (auto* text = qobject_cast<QTextEdit*>(w)) {
            text->setPlainText(value.toString());
        } else if (auto* plainText = qobject_cast<QPlainTextEdit*>(w)) {
            plainText->setPlainText(value.toString());
        } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            spin->setValue(value.toInt());
        } else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w)) {
            dspin->setValue(value.toDouble());
        } else if (auto* dateTime = qobject_cast<QDateTimeEdit*>(w)) {
            dateTime->setDateTime(value.toDateTime());
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            const int index = combo->findText(value.toString());
            if (index >= 0) {
                // setCurrentIndex alone does not emit activated or textActivated, which Qt sends
                // only for a user's choice, so both are emitted by hand for slots connected to
                // them.
                combo->setCurrentIndex(index);
                emit combo->activated(index);
                emit combo->textActivated(combo->itemText(index));
            } else if (combo->isEditable()) {
                combo->setEditText(value.toString());
            } else {
                return fail(QStringLiteral("no entry \"%1\" in \"%2\"").arg(value.toString(), it.key()));
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // A checkable button is clicked only if its state differs from the wanted one: true on
            // a ticked box does nothing. Any other button is clicked when the value is true.
            if (button->isCheckable() ? button->isChecked() != value.toBool() : value.toBool())
                button->click();
        } else {
            return fail(QStringLiteral("cannot fill \"%1\"").arg(it.key()));
        }
    }
    // Without a button to press, the dialog is accepted directly, past any slot on its OK button.
    if (press.isEmpty()) {
        if (auto* d = qobject_cast<QDialog*>(dialog))
            d->accept();
        else
            dialog->close();
        return;
    }
    // An object name wins over a text; among equal texts the first one found is taken.
    QAbstractButton* button = dialog->findChild<QAbstractButton*>(press);
    if (!button) {
        for (QAbstractButton* candidate : dialog->findChildren<QAbstractButton*>()) {
            if (plain(candidate->text()) == plain(press)) {
                button = candidate;
                break;
            }
        }
    }
    if (!button)
        return fail(QStringLiteral("no button \"%1\" in %2").arg(press, describe(dialog)));
    // The click comes last, as it may close the dialog or return only after further windows have
    // been answered.
    button->click();
}

QStringList ModalDriver::boxTexts() const
{
    // One "title: text" line for each message box since the last clear(), in the order they were
    // answered.
    QStringList texts;
    for (const Box& box : m_boxes)
        texts << box.title + QStringLiteral(": ") + box.text;
    return texts;
}
