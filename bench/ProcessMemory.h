#pragma once

// Resident memory of this process, from /proc/self/status.
class ProcessMemory {
public:
    // Gives freed heap pages back to the system and resets the peak (VmHWM) to
    // the current resident size. Throws std::runtime_error when the kernel refuses.
    static void resetPeak();
    static long long residentBytes();     // VmRSS
    static long long peakResidentBytes(); // VmHWM
};
