#include "lab/run_memory.h"

#include <sys/resource.h>
#include <tbb/global_control.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace lab {

namespace {

// oneTBB's default stack for a worker thread on a 64-bit system, and more
// than its 32-bit one.
constexpr std::size_t thread_stack_bytes = std::size_t{4} << 20;

std::string megabytes(std::size_t bytes)
{
    return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
}

// The address space each thread of the march takes beyond its share of the
// levels: its stack, and the arena glibc's malloc reserves for it, which
// counts against an address-space limit though little of it is ever used.
std::size_t per_thread_bytes()
{
    constexpr std::size_t arena = sizeof(void*) == 8 ? std::size_t{64} << 20 : std::size_t{1} << 20;
    return thread_stack_bytes + arena;
}

int march_threads()
{
    return static_cast<int>(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism));
}

// The threads of this process now, the calling one among them.
int running_threads()
{
    int threads = 1;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Threads: %d", &threads) == 1)
                break;
        std::fclose(status);
    }
    return threads;
}

// What an address-space limit leaves for the run's levels: the program, its
// libraries and the threads running now hold part of it already, and every
// thread the march starts takes per_thread_bytes(). Workers an earlier run
// of the process started (a report's earlier sections) are in what it holds
// already, and are not counted twice.
std::size_t address_space_left(std::size_t limit)
{
    std::size_t in_use = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        unsigned long pages = 0;
        if (std::fscanf(statm, "%lu", &pages) == 1)
            in_use = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        std::fclose(statm);
    }
    const int to_start = std::max(1, march_threads() - (running_threads() - 1));
    const std::size_t threads = static_cast<std::size_t>(to_start) * per_thread_bytes();
    return limit > in_use + threads ? limit - in_use - threads : 0;
}

// The memory the machine can give a new run without swapping: the kernel's
// MemAvailable, the free memory with what it can reclaim at once, and at
// most the machine's whole memory; the whole where the kernel tells
// nothing. The whole would let a run that other processes leave no room
// for start and be killed part way.
std::size_t available_memory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGESIZE);
    std::size_t memory = pages > 0 && page_size > 0
                             ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(page_size)
                             : static_cast<std::size_t>(-1);
    if (std::FILE* meminfo = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        unsigned long long kilobytes = 0;
        while (std::fgets(line, sizeof line, meminfo))
            if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1) {
                memory = std::min(memory, static_cast<std::size_t>(kilobytes) * 1024);
                break;
            }
        std::fclose(meminfo);
    }
    return memory;
}

} // namespace

or_fault<void> check_run_memory(std::size_t bytes)
{
    const std::size_t memory = available_memory();
    if (bytes > memory)
        return fault{.option = {},
                     .message = "cannot run: the run needs " + megabytes(bytes) + " of memory and this machine has "
                                + megabytes(memory) + " available"};
    rlimit address_space{};
    if (::getrlimit(RLIMIT_AS, &address_space) != 0 || address_space.rlim_cur == RLIM_INFINITY)
        return {};
    const std::size_t left = address_space_left(address_space.rlim_cur);
    if (bytes <= left)
        return {};
    const int threads = march_threads();
    std::string why = "cannot run: the run needs " + megabytes(bytes) + " of memory and this process can have at most "
                      + megabytes(left) + " under its address-space limit of " + megabytes(address_space.rlim_cur);
    if (threads > 1)
        why += " with " + std::to_string(threads) + " threads, which take about " + megabytes(per_thread_bytes())
               + " each; fewer threads (ADVECT_LAB_THREADS) leave more";
    return fault{.option = {}, .message = std::move(why)};
}

} // namespace lab
