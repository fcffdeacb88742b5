// A handle of the device table that closes itself; null and INVALID_HANDLE_VALUE mean none.
#pragma once

#include <utility>

#include "device_layer.h"

namespace cda_test {

class scoped_handle {
public:
    explicit scoped_handle(HANDLE handle = nullptr) : handle_(handle) {}
    ~scoped_handle() { reset(); }
    scoped_handle(const scoped_handle &) = delete;
    scoped_handle &operator=(const scoped_handle &) = delete;
    scoped_handle(scoped_handle &&other) noexcept : handle_(std::exchange(other.handle_, nullptr))
    {
    }

    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    void reset(HANDLE handle = nullptr)
    {
        if (valid())
            cda_platform::close_handle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_;
};

}  // namespace cda_test
