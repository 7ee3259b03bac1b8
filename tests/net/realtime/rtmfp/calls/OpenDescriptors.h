#pragma once
// How many descriptors the test process has open (/proc/self/fd), to show
// that start and stop cycles give theirs back.

#include <dirent.h>

inline int openDescriptors()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}
