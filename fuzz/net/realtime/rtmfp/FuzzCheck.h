#pragma once
// The peer-to-peer library's fuzz targets state what must hold of every
// input; a broken statement ends the run as a crash, which libFuzzer and the
// replay driver report with the input.

#include <cstdlib>

inline void fuzzCheck(bool condition)
{
    if (!condition)
        std::abort();
}
