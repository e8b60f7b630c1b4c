// The allocator policy of a process that runs the recogniser: a program
// chooses it at its start, a library never does.
#pragma once

#include <malloc.h>

// A recogniser's load reads, copies and frees buffers of megabytes, and a
// card's readers load side by side: mapped afresh for each buffer, their
// pages fault in under the process's one map lock and their unmapping stops
// every core. Buffers up to 16 MB are taken from the heap instead, and 64 MB
// of free heap is kept for the next load.
inline bool KeepRecognitionBuffersOnTheHeap() {
    constexpr int kHeapBufferBytes = 16 << 20;
    constexpr int kHeapKeptBytes = 64 << 20;
    return mallopt(M_MMAP_THRESHOLD, kHeapBufferBytes) == 1 && mallopt(M_TRIM_THRESHOLD, kHeapKeptBytes) == 1;
}

