// The Windows device calls of the module, served by the device table outside Windows.
#include "device_layer.h"

extern "C" {

// Hands each Windows call on to its cda_platform counterpart with the arguments in the same order
// and returns its result unchanged; the security attributes, the template handle and the
// OVERLAPPED pointer are left unnamed and have no effect here.
HANDLE CreateFileA(LPCSTR file_name, DWORD access, DWORD share_mode, SECURITY_ATTRIBUTES *,
                   DWORD creation, DWORD flags_and_attributes, HANDLE)
{
    return cda_platform::create_file(file_name, access, share_mode, creation, flags_and_attributes);
}

BOOL DeviceIoControl(HANDLE device, DWORD control_code, LPVOID in_buffer, DWORD in_size,
                     LPVOID out_buffer, DWORD out_size, LPDWORD bytes_returned, OVERLAPPED *)
{
    return cda_platform::device_io_control(device, control_code, in_buffer, in_size, out_buffer,
                                           out_size, bytes_returned);
}

BOOL CloseHandle(HANDLE object)
{
    return cda_platform::close_handle(object);
}
}
