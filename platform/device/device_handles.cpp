// The handles CreateFileA gives for "\\.\X:" and CloseHandle takes back, each holding the
// drive it was opened on.
#include <map>
#include <mutex>

#include "cd_da.h"
#include "device_handles.h"
#include "device_layer.h"

namespace cda_platform {

namespace {

// The mutex guards both the counter and the map; every function here that uses them locks it
// first.
struct handle_table {
    std::mutex mutex;
    // Counts up, never handing out null or INVALID_HANDLE_VALUE, nor a value still open.
    uintptr_t next = 0x1000;
    std::map<uintptr_t, open_handle> open;
};

handle_table &handles()
{
    // Built on first use, which C++ makes thread-safe, so static initialisation order elsewhere
    // does not matter.
    static handle_table table;
    return table;
}

}  // namespace

open_handle handle_of(HANDLE handle)
{
    handle_table &table = handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.open.find(reinterpret_cast<uintptr_t>(handle));
    // Returned by value: a reference into the map could dangle once the lock is released and
    // another thread closes the handle.
    return it == table.open.end() ? open_handle{} : it->second;
}

HANDLE create_file(const char *path, uint32_t access, uint32_t share_mode, uint32_t creation,
                   uint32_t flags)
{
    char letter = drive_letter_of_device_path(path);
    if (!letter)
        return INVALID_HANDLE_VALUE;
    std::shared_ptr<cd_drive> drive = mounted(letter);
    if (!drive)
        return INVALID_HANDLE_VALUE;
    open_args args;
    args.path = path;
    args.access = access;
    args.share_mode = share_mode;
    args.creation = creation;
    args.flags = flags;
    // Opened before the table is locked, so a slow drive does not hold up other handles; a refusal
    // leaves no entry behind.
    if (!drive->open(args))
        return INVALID_HANDLE_VALUE;
    handle_table &table = handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    uintptr_t handle;
    // Gives 0x1000, then 0x1004 and so on; the checks matter once the counter has wrapped round.
    do {
        handle = table.next;
        table.next += 4;
    } while (handle == 0 || handle == reinterpret_cast<uintptr_t>(INVALID_HANDLE_VALUE) ||
             table.open.count(handle));
    // Each handle gets its own read_ahead, even when several share one drive.
    table.open.emplace(handle, open_handle{std::move(drive), std::make_shared<read_ahead>()});
    return reinterpret_cast<HANDLE>(handle);
}

BOOL close_handle(HANDLE handle)
{
    std::shared_ptr<cd_drive> drive;
    {
        handle_table &table = handles();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.open.find(reinterpret_cast<uintptr_t>(handle));
        if (it == table.open.end())
            return 0;
        // Taken out and erased under the lock, so of two racing closes only one reaches the drive;
        // close() then runs unlocked.
        drive = std::move(it->second.drive);
        table.open.erase(it);
    }
    drive->close();
    return 1;
}

int open_handle_count()
{
    handle_table &table = handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    return static_cast<int>(table.open.size());
}

}  // namespace cda_platform
