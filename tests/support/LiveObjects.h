#ifndef LIVEOBJECTS_H
#define LIVEOBJECTS_H

#include <QtGlobal>

// What a window test counts to see that a repeated action leaves nothing
// behind: the QObjects alive in the process (through Qt's object hooks,
// the ones debugging tools use), the bytes the heap holds and the open
// descriptors.
//
//     LiveObjects objects;          // counting from here on
//     const qint64 before = objects.count();
//     ...                            // the action, a few dozen times
//     QCOMPARE(objects.count(), before);
class LiveObjects
{
public:
    LiveObjects();
    ~LiveObjects();
    LiveObjects(const LiveObjects&) = delete;
    LiveObjects& operator=(const LiveObjects&) = delete;

    // Objects made minus objects destroyed since the first counter was made
    // (only differences mean anything).
    qint64 count() const;
};

// Descriptors the process holds open (`/proc/self/fd`, without the one
// that reads it); -1 when they cannot be read.
int openDescriptors();

// Whether the sanitizers' runtime is linked into the process (a test of the
// sanitizer build folder), which takes over the heap.
bool sanitizerRuntime();

// Bytes the process holds on its heap (large blocks included): the
// sanitizer's own count in a sanitizer build, malloc's otherwise.
qint64 heapInUse();

#endif // LIVEOBJECTS_H
