#ifndef MODALDRIVER_H
#define MODALDRIVER_H

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QVariantMap>

#include <functional>

class QTimer;
class QWidget;

// Answers the modal windows and popup menus that a window test opens, the
// way a user would, so that no test ever blocks on one.
//
// While the driver lives it looks every 10 ms for the active popup menu or,
// failing that, the active modal window, and answers it with the next queued
// answer of the matching kind (answers of other kinds stay queued). A window
// without a queued answer gets the safe default: a message box its escape,
// Cancel or No button (else its default button, else its first button), any
// dialog reject(), a menu close(). Each answer runs from the event loop, so a box
// that the answer itself opens is answered in turn.
//
// Every message box is recorded (title, text, the button pressed, its icon).
//
//     ModalDriver driver;
//     driver.fillDialog({{"lineEditName", "Lobby"}, {"spinBoxId", 7}}, "pushButtonOk");
//     driver.answerBox(QMessageBox::Yes);
//     window.someAction();                 // runs the dialog modally
//     QCOMPARE(driver.boxes().value(0).text, QString("..."));
class ModalDriver : public QObject
{
    Q_OBJECT
public:
    struct Box
    {
        QString title;
        QString text;
        QString button;     // text of the button pressed
        int icon = 0;       // QMessageBox::Icon: a refusal is Warning or Critical
    };

    explicit ModalDriver(QObject* parent = nullptr);
    ~ModalDriver() override;

    // A QMessageBox: presses its button of that role (QMessageBox::StandardButton).
    void answerBox(int standardButton);
    // A dialog of the project: sets each widget found by object name to the
    // value (QLineEdit: typed text; QTextEdit/QPlainTextEdit: text; QSpinBox,
    // QDoubleSpinBox: value; QComboBox: the entry with that text, activated
    // as by the user, or the edit text of an editable one; checkable button:
    // checked state, toggled by a click; other button: clicked when true),
    // then clicks the button whose object name or text is `press`, or
    // accept()s it when `press` is empty. An unknown object name fails the
    // answer (see errors()) and rejects the dialog.
    void fillDialog(const QVariantMap& fields, const QString& press = QString());
    // Any dialog (not a message box): reject().
    void rejectDialog();
    // Any modal window: runs `act` on it (it must close it or open another).
    void handleModal(const std::function<void(QWidget*)>& act);
    // A QFileDialog: selects `path` and accepts it; an empty path rejects.
    void answerFile(const QString& path);
    // A QColorDialog: sets `color` and accepts it; an invalid colour rejects.
    void answerColor(const QColor& color);
    // A popup QMenu: triggers the entry with that text, as a click would;
    // an empty text closes the menu. `first`, when given, runs while the
    // menu is open, before the choice.
    void chooseMenu(const QString& text, const std::function<void()>& first = {});

    // The message boxes answered so far, in order.
    QList<Box> boxes() const { return m_boxes; }
    // The same, each as "title: text".
    QStringList boxTexts() const;
    // Texts of the popup menus' entries as each menu was shown.
    QList<QStringList> menus() const { return m_menus; }
    // Texts of the disabled entries of each of those menus.
    QList<QStringList> disabledMenuEntries() const { return m_disabledMenus; }
    // Class and window title of every modal window or popup answered.
    QStringList seen() const { return m_seen; }
    // Problems met while answering (unknown widget, missing entry ...).
    QStringList errors() const { return m_errors; }
    // Queued answers not used yet.
    int pending() const { return m_queue.size(); }
    // Forgets the queue and the records.
    void clear();
    // Leaves windows of that class or object name alone (a modal window that
    // runs without its own event loop, as the progress dialog does). The
    // progress dialogs are left alone from the start.
    void ignore(const QString& classOrObjectName);

    // Runs the event loop until `done` holds or `ms` pass; true when it holds.
    static bool waitFor(const std::function<bool()>& done, int ms = 5000);

private:
    enum Kind { BoxKind, DialogKind, FileKind, ColorKind, MenuKind, AnyModalKind, RejectKind };
    struct Answer
    {
        Kind kind;
        std::function<void(QWidget*)> act;
    };

    void poll();
    void answer(QWidget* widget);
    static Kind kindOf(QWidget* widget);
    bool ignored(QWidget* widget) const;
    bool takeAnswer(Kind kind, Answer* out);
    void defaultAnswer(QWidget* widget, Kind kind);
    void pressBox(QWidget* box, int standardButton);
    void fill(QWidget* dialog, const QVariantMap& fields, const QString& press);

    QTimer* m_timer;
    QQueue<Answer> m_queue;
    QPointer<QWidget> m_busy;
    QList<Box> m_boxes;
    QList<QStringList> m_menus;
    QList<QStringList> m_disabledMenus;
    QStringList m_seen;
    QStringList m_errors;
    QStringList m_ignored;
};

#endif // MODALDRIVER_H
