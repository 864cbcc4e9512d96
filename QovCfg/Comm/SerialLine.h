#ifndef SERIALLINE_H
#define SERIALLINE_H

#include <QElapsedTimer>
#include <QString>

// What is still owed on one serial line: frames written whose answer has not
// come. Serial answers carry no serial number, and some name no item either
// (card information, formulas, logs, define acknowledgements), so an answer
// to an earlier send cannot be told from the answer to the next request. The
// state belongs to the line, not to a link object: a new link is opened on
// the same port for every run, and a late answer of the last run still comes.
class SerialLine
{
public:
    // The state of the line on the given port, kept for the process.
    static SerialLine& of(const QString& portName);

    void frameWritten();
    // An answer frame arrived (decoded, or discarded unread by a write).
    void answerGone();
    // Owed answers are not waited for any more.
    void forget();

    // How long answers may still be owed: 0 when none is owed, else what is
    // left of limitMs since the last frame was written.
    int owedFor(int limitMs) const;

private:
    int m_nUnanswered = 0;
    QElapsedTimer m_lastWrite;
};

#endif // SERIALLINE_H
