#ifndef XLSXSAVEJOB_H
#define XLSXSAVEJOB_H

#include "Excel/XlsxBook.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

// One save of a workbook (the write, its read-back and the rename) on a
// thread of its own, so that the window's thread never waits on the disk.
// The job holds its own copy of the book: the caller's may change or go
// meanwhile. Results are read once sigFinished() was received.
class XlsxSaveJob : public QObject
{
    Q_OBJECT
public:
    XlsxSaveJob(const XlsxBook& book, const QString& path, const QString& source, QObject* parent = nullptr);
    // A save still running is stopped and awaited.
    ~XlsxSaveJob() override;

    void start();
    // True from start() until sigFinished() was delivered.
    bool isRunning() const { return m_running; }
    // Blocks until the save ended: for a caller that can run no event loop
    // any more (the application is quitting).
    void waitUntilDone();

    bool isSaved() const { return m_saved; }
    // Stopped by sltCancel() before the file was put in place.
    bool isCanceled() const { return m_canceled; }
    QString errorString() const { return m_error; }

signals:
    void sigFinished();

public slots:
    // Stops the save at its next step; a file already put in place stays.
    void sltCancel();

private:
    void run();
    void sltThreadDone();

    const XlsxBook m_book;
    const QString m_path;
    const QString m_source;
    std::atomic<bool> m_stop{false};
    std::unique_ptr<QThread> m_thread;
    bool m_running = false;
    // Written by the save's thread, read after it finished.
    bool m_saved = false;
    bool m_canceled = false;
    QString m_error;
};

#endif // XLSXSAVEJOB_H
