#include "LiveObjects.h"

#include <QObject>

#include <atomic>
#include <cstdlib>
#include <dirent.h>
#include <malloc.h>

#include <cstddef>

// The sanitizer runtime's count of live heap bytes (GCC ships no header for
// it): weak, so that it is null where no sanitizer runtime is linked in. The
// tests themselves are built without the sanitizers in either build folder.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

// Qt's table of object hooks (QtCore exports it for debugging tools; its
// layout is part of Qt's binary interface).
QT_BEGIN_NAMESPACE
extern quintptr Q_CORE_EXPORT qtHookData[];
QT_END_NAMESPACE

namespace {

enum HookIndex { AddObjectHook = 3, RemoveObjectHook = 4 };
using ObjectHook = void (*)(QObject*);

std::atomic<qint64> g_live{0};
int g_counters = 0;
quintptr g_previousAdd = 0;
quintptr g_previousRemove = 0;

void added(QObject* object)
{
    ++g_live;
    if (g_previousAdd)
        reinterpret_cast<ObjectHook>(g_previousAdd)(object);
}

void removed(QObject* object)
{
    --g_live;
    if (g_previousRemove)
        reinterpret_cast<ObjectHook>(g_previousRemove)(object);
}

} // namespace

LiveObjects::LiveObjects()
{
    if (g_counters++ > 0)
        return;
    g_previousAdd = qtHookData[AddObjectHook];
    g_previousRemove = qtHookData[RemoveObjectHook];
    qtHookData[AddObjectHook] = reinterpret_cast<quintptr>(&added);
    qtHookData[RemoveObjectHook] = reinterpret_cast<quintptr>(&removed);
}

LiveObjects::~LiveObjects()
{
    if (--g_counters > 0)
        return;
    qtHookData[AddObjectHook] = g_previousAdd;
    qtHookData[RemoveObjectHook] = g_previousRemove;
}

qint64 LiveObjects::count() const
{
    return g_live.load();
}

bool sanitizerRuntime()
{
    return __sanitizer_get_current_allocated_bytes != nullptr;
}

qint64 heapInUse()
{
    if (sanitizerRuntime())
        return qint64(__sanitizer_get_current_allocated_bytes());
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

int openDescriptors()
{
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    const int own = dirfd(dir);
    int count = 0;
    while (const struct dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.' && atoi(entry->d_name) != own)
            ++count;
    }
    closedir(dir);
    return count;
}
