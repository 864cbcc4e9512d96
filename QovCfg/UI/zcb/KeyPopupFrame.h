#ifndef KEYPOPUPFRAME_H
#define KEYPOPUPFRAME_H

#include <QString>

class QComboBox;
class QFrame;
class QStackedWidget;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The frame both key definition pop-ups are built in: a light gradient with
// a grey border, a title strip on top and the OK and Cancel buttons below.
namespace KeyPopupFrame {

struct Parts
{
    QFrame* frame;          // "frame_set"
    QVBoxLayout* box;       // the frame's rows; the caller adds its own between title and buttons
    QLabel* title;          // "labSetTitle"
};

// A combo box of that object name.
QComboBox* combo(QWidget* parent, const char* name, bool editable);
// Fills `form` with the frame and its title; the caller's rows follow.
Parts build(QWidget* form, const QString& title);
// The row of "label" and "comboBox_function" (black text), then the empty
// "stackedWidget" the function's pages go into.
void addFunction(const Parts& parts, const QString& caption, QLabel** label, QComboBox** function,
                 QStackedWidget** pages);
// Ends the frame with the row of "btn_ok" and "btn_cancel".
void addButtons(const Parts& parts, const QString& ok, const QString& cancel, QPushButton** okButton,
                QPushButton** cancelButton);

} // namespace KeyPopupFrame

#endif // KEYPOPUPFRAME_H
