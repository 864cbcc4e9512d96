#ifndef CONFIRMREMOVAL_H
#define CONFIRMREMOVAL_H

#include <QList>
#include <QString>

class QWidget;

// The questions asked before a change deletes what the user configured and
// cannot undo. Each is true when the user chose to go on; nothing to lose
// asks nothing.
namespace ConfirmRemoval {
// A controller with all its loops, devices, key panels and formulas.
bool controller(QWidget* parent, const QString& caption);
// The same when its log cannot be kept apart: `why` says what stands in the way.
bool controllerWithoutLog(QWidget* parent, const QString& caption, const QString& why);
// A loop card whose loops hold configured devices.
bool loops(QWidget* parent, const QList<int>& loops);
// Key panels holding defined keys, when the count is lowered.
bool keyPanels(QWidget* parent, const QList<int>& panels);
} // namespace ConfirmRemoval

#endif // CONFIRMREMOVAL_H
