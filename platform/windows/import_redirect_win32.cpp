/*
 * Lets a loaded module use mounted drives through its own kernel32 calls. redirect_device_imports
 * walks the module's import tables and overwrites the slots of three functions. From then on
 * create_file_redirected sends an open of a mounted drive letter to the device table and records
 * the handle, and the other two replacements look that record up to choose between the table and
 * kernel32. The record is shared by all threads under one mutex. Mounts are looked up at each
 * open, so a drive may also be mounted after the redirection.
 */
#include "import_redirect_win32.h"

#include <cstring>
#include <mutex>
#include <set>

#include "cd_da.h"
#include "device_layer.h"
#include "failure.h"

namespace cda_platform {

namespace {

// The handles the device table gave the module. Its handles are small counters, like the
// system's own, so only this set tells a device call which of the two to go to.
struct table_handles {
    std::mutex mutex;
    std::set<HANDLE> open;
};

// Built on the first call, which C++ makes once even when threads race for it.
table_handles &handles()
{
    static table_handles table;
    return table;
}

bool is_table_handle(HANDLE handle)
{
    table_handles &t = handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.open.count(handle) != 0;
}

// "\\.\D:" for a letter that a drive is mounted under.
bool names_mounted_drive(LPCSTR path)
{
    char letter = drive_letter_of_device_path(path);
    return letter && mounted(letter) != nullptr;
}

// The replacements keep kernel32's calling convention: the module calls them through the
// slots it would call kernel32 through.
HANDLE WINAPI create_file_redirected(LPCSTR path, DWORD access, DWORD share_mode,
                                     LPSECURITY_ATTRIBUTES security, DWORD creation, DWORD flags,
                                     HANDLE template_file)
{
    if (!names_mounted_drive(path))
        return CreateFileA(path, access, share_mode, security, creation, flags, template_file);
    HANDLE handle = create_file(path, access, share_mode, creation, flags);
    // The module learns of a failure as it would from kernel32: through the return value and
    // GetLastError.
    if (handle == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_NOT_READY);
        return handle;
    }
    // Recorded before the module sees the handle, or its first DeviceIoControl would go to
    // kernel32.
    table_handles &t = handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.open.insert(handle);
    return handle;
}

BOOL WINAPI device_io_control_redirected(HANDLE device, DWORD code, LPVOID in, DWORD in_size,
                                         LPVOID out, DWORD out_size, LPDWORD bytes_returned,
                                         LPOVERLAPPED overlapped)
{
    if (!is_table_handle(device))
        return DeviceIoControl(device, code, in, in_size, out, out_size, bytes_returned,
                               overlapped);
    // overlapped is not passed on: the outcome and the byte count are given at return.
    uint32_t returned = 0;
    if (!device_io_control(device, code, in, in_size, out, out_size, &returned)) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    if (bytes_returned)
        *bytes_returned = returned;
    return TRUE;
}

BOOL WINAPI close_handle_redirected(HANDLE object)
{
    {
        // erase tests and removes in one step, so of two threads closing the same handle one alone
        // reaches the table. The block ends the lock before close_handle, which runs without it.
        table_handles &t = handles();
        std::lock_guard<std::mutex> lock(t.mutex);
        if (t.open.erase(object) == 0)
            return CloseHandle(object);
    }
    return close_handle(object);
}

ULONG_PTR replacement_for(const char *name)
{
    if (std::strcmp(name, "CreateFileA") == 0)
        return reinterpret_cast<ULONG_PTR>(&create_file_redirected);
    if (std::strcmp(name, "DeviceIoControl") == 0)
        return reinterpret_cast<ULONG_PTR>(&device_io_control_redirected);
    if (std::strcmp(name, "CloseHandle") == 0)
        return reinterpret_cast<ULONG_PTR>(&close_handle_redirected);
    // 0 leaves the slot as it is.
    return 0;
}

bool write_slot(IMAGE_THUNK_DATA *slot, ULONG_PTR function)
{
    DWORD was;
    // The import table may lie in read-only pages, so they are opened for the write and then given
    // back their protection.
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &was))
        return false;
    slot->u1.Function = function;
    DWORD ignored;
    return VirtualProtect(slot, sizeof *slot, was, &ignored) != 0;
}

}  // namespace

bool redirect_device_imports(HMODULE module, std::string *error)
{
    auto *base = reinterpret_cast<BYTE *>(module);
    auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    auto *nt = dos->e_magic == IMAGE_DOS_SIGNATURE
                   ? reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew)
                   : nullptr;
    // The 32-bit and 64-bit headers differ in layout; reading on with the wrong one would look for
    // the import directory in the wrong place.
    if (!nt || nt->Signature != IMAGE_NT_SIGNATURE ||
        nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR_MAGIC) {
        return fail(error, "the module has no PE headers of this machine's kind");
    }
    const IMAGE_DATA_DIRECTORY &imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0 || imports.Size == 0)
        return true;
    auto *descriptor =
        reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
    for (; descriptor->Name != 0; ++descriptor) {
        // The names are in the lookup table only: once bound, the slots hold addresses.
        if (_stricmp(reinterpret_cast<const char *>(base + descriptor->Name), "kernel32.dll") !=
                0 ||
            descriptor->OriginalFirstThunk == 0)
            continue;
        auto *names =
            reinterpret_cast<const IMAGE_THUNK_DATA *>(base + descriptor->OriginalFirstThunk);
        // The two tables run side by side: the name at position k belongs to the slot at position
        // k.
        auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + descriptor->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // Imported by number, so there is no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto *by_name =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            ULONG_PTR function = replacement_for(reinterpret_cast<const char *>(by_name->Name));
            if (function != 0 && !write_slot(slots, function))
                return fail(error, "cannot write the module's import address table");
        }
    }
    return true;
}

}  // namespace cda_platform
