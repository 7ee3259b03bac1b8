#pragma once
// What the peer-to-peer library's fuzz targets share: the process heap the
// library's memory comes from, which each target's initialiser makes before
// the first input, and the statement of what must hold of every input (a
// broken one ends the run as a crash, which libFuzzer and the replay driver
// report with the input).

#include "fuzz/support/FuzzCheck.h"
#include "gc/heap/GCHeap.h"

#include <cstdlib>

inline void startLibraryHeap() { KKgc::GCHeap::init(); }

using fuzz::fuzzCheck;
