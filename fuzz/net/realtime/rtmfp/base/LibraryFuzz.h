#pragma once
// What the peer-to-peer library's fuzz targets share: the process heap the
// library's memory comes from, made once, and the check that ends a run.

#include "gc/heap/GCHeap.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KKgc::GCHeap::init();
    return 0;
}

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}
