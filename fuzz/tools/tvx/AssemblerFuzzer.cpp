// Any text gives a block or an error message, never a crash; an accepted
// block always writes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/tvx/Assembler.h"
#include "tools/tvx/TvxWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    qorex::tvx::AssemblyResult result = qorex::tvx::assemble(text);
    if (result.ok())
        (void)qorex::tvx::writeBlock(result.block);
    return 0;
}
