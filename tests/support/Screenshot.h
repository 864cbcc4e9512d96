#ifndef SCREENSHOT_H
#define SCREENSHOT_H

#include <QString>

class QWidget;

// Saves what the widget shows (QWidget::grab) as <build>/screenshots/<name>.png
// for a look after the run; CI keeps the folder. Returns the file path, or
// an empty text (with a warning) when the picture could not be written.
QString saveScreenshot(QWidget* widget, const QString& name);

// The folder the screenshots go to.
QString screenshotDir();

#endif // SCREENSHOT_H
