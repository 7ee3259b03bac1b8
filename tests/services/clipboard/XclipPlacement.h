#pragma once

// Placing bytes on the desktop's clipboard with xclip. xclip forks to serve
// the selection, and its child takes the clipboard only after the parent
// has exited: a read straight after `xclip -i` can still reach the former
// owner, or find none. placeOnClipboard returns once xclip itself answers
// with the bytes (each read bounded to a second, since a former owner that
// is not pumping its events would never answer), false after about ten
// seconds.

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace qx::test {

inline bool placeOnClipboard(const std::string& bytes, const std::string& type = "")
{
    const std::string file = ::testing::TempDir() + "/clipboard-placed.bin";
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    const std::string target = type.empty() ? "" : " -t '" + type + "'";
    const std::string xclip = "xclip -selection clipboard" + target;
    const int status = shell(xclip + " -i '" + file + "' && for _ in $(seq 100); do timeout 1 " + xclip
                             + " -o 2>/dev/null | cmp -s - '" + file + "' && exit 0; sleep 0.1; done; exit 1");
    std::remove(file.c_str());
    return status == 0;
}

} // namespace qx::test
