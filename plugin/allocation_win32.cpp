// The module's allocation functions on Windows. The runtime's own nothrow operator new
// catches the exception of the throwing one, and that brings the whole exception runtime
// into the module, with the thread library it locks with and dozens of kernel32 imports.
// The module never throws: these allocate straight from the C runtime.
#include <cstdlib>
#include <new>

void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return std::malloc(size != 0 ? size : 1);
}

void operator delete(void *block) noexcept
{
    std::free(block);
}

void operator delete(void *block, std::size_t) noexcept
{
    std::free(block);
}
