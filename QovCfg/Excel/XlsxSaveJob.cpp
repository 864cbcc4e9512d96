#include "Excel/XlsxSaveJob.h"

#include "Excel/XlsxWriter.h"

#include <QThread>

XlsxSaveJob::XlsxSaveJob(const XlsxBook& book, const QString& path, const QString& source, QObject* parent)
    : QObject(parent), m_book(book), m_path(path), m_source(source)
{
}

XlsxSaveJob::~XlsxSaveJob()
{
    if (!m_thread)
        return;
    m_stop = true;
    m_thread->wait();
}

void XlsxSaveJob::start()
{
    if (m_thread)
        return;
    m_thread.reset(QThread::create([this] { run(); }));
    // Delivered on this object's thread once the save's thread has ended.
    connect(m_thread.get(), &QThread::finished, this, &XlsxSaveJob::sltThreadDone);
    m_running = true;
    m_thread->start();
}

void XlsxSaveJob::waitUntilDone()
{
    if (m_thread)
        m_thread->wait();
}

void XlsxSaveJob::sltCancel()
{
    m_stop = true;
}

void XlsxSaveJob::run()
{
    QString error;
    m_saved = XlsxWriter::save(m_book, m_path, &error, m_source, &m_stop);
    // A save that failed after Cancel left the file as it was: cancelled
    // is as true as failed, and is what the user asked for.
    m_canceled = !m_saved && m_stop;
    if (!m_saved)
        m_error = error;
}

void XlsxSaveJob::sltThreadDone()
{
    if (!m_running)
        return;
    m_running = false;
    emit sigFinished();
}
