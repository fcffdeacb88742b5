// Windows only: serves a loaded module's device calls from the drives mounted in the device
// table, as win32_calls_posix.cpp does outside Windows by defining the calls themselves.
// Every `error` pointer may be null (failure.h).
#pragma once

#include <windows.h>

#include <string>

namespace cda_platform {

// Points the module's imports of CreateFileA, DeviceIoControl and CloseHandle from
// kernel32, in its import address table, at the device table: the drives mounted with
// --drive or CDA_DRIVE_X then serve the module as drives of the system would (under Wine
// there is none). A drive letter mounted nowhere, any other path and any handle the table
// did not give still reach kernel32. The module's code stays as it shipped. False, with a
// reason, when the table cannot be written; true for a module that imports none of them.
bool redirect_device_imports(HMODULE module, std::string *error);

}  // namespace cda_platform
