/*
 * Asks Linux to back a buffer of at least 4 MiB with huge pages; on other systems it does nothing.
 */
#include "memoryhint.h"

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#endif

namespace trellim {

void AdviseLargeBuffer(char* data, qsizetype size)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr qsizetype kWorthIt = 4 * 1024 * 1024;
    if (data == nullptr || size < kWorthIt)
        return;
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    // Rounds inward to whole pages: with 4096-byte pages, address 1010h and size 2000h give begin
    // 2000h and end 3000h.
    const auto begin = (address + page - 1) & ~(page - 1);
    const auto end = (address + std::uintptr_t(size)) & ~(page - 1);
    if (end > begin)
        madvise(data + (begin - address), end - begin, MADV_HUGEPAGE); // a hint: failure is harmless
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

} // namespace trellim
