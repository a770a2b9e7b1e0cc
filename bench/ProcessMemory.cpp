/*
 * Reads this process's memory figures from the kernel's proc files; to measure a peak, call
 * resetPeak, do the work, then read peakResidentBytes.
 */
#include "ProcessMemory.h"

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <stdexcept>
#include <string>

namespace {

long long statusKb(const char* key)
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) throw std::runtime_error("cannot read /proc/self/status");
    char line[256];
    long long kb = -1;
    const size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        // The colon check keeps a key from matching a longer name that begins with it.
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
            kb = std::atoll(line + keyLength + 1);
            break;
        }
    }
    std::fclose(f);
    if (kb < 0) throw std::runtime_error(std::string("no ") + key + " in /proc/self/status");
    return kb;
}

} // namespace

void ProcessMemory::resetPeak()
{
    // Must come before the reset, or freed heap pages still resident would count in the new peak.
    malloc_trim(0);
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) throw std::runtime_error("cannot open /proc/self/clear_refs");
    const bool ok = std::fputs("5", f) >= 0;
    // The write is buffered, so a refusal may show only at fclose.
    if (std::fclose(f) != 0 || !ok) throw std::runtime_error("the kernel refused to reset the peak resident size");
}

long long ProcessMemory::residentBytes()
{
    return statusKb("VmRSS") * 1024;
}

long long ProcessMemory::peakResidentBytes()
{
    return statusKb("VmHWM") * 1024;
}
