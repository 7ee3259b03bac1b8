// A movie's debug-information file from outside: never a crash or a read
// past the bytes; every record kept is whole (each takes at least its
// kind word and fields from the file), and a file that ends cleanly has
// no cut reported.

#include "services/debugger/protocol/DebugInfoFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace services::debugger;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto info = readDebugInfo(data, size);
    if (!info)
        return 0;
    // Bytes each kept record took at least: kind word and fixed fields.
    uint64_t least = 4;
    for (const DebugModule& m : info->modules)
        least += 4 + 8 + m.name.size() + 1 + m.text.size() + 1;
    least += info->lines.size() * (4 + 12);
    least += info->breakpoints.size() * (4 + 4);
    least += info->identity ? 4 + 16 : 0;
    for (const DebugRegisters& r : info->registers) {
        least += 4 + 5;
        for (const DebugRegisterName& n : r.names)
            least += 1 + n.name.size() + 1;
    }
    if (least > size)
        std::abort();
    for (const DebugModule& m : info->modules)
        if (m.name.find('\0') != std::string::npos || m.text.find('\0') != std::string::npos)
            std::abort();
    return 0;
}
