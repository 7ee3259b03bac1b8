// Configuration file bytes: decoded as a file would be (byte-order marks,
// UTF-16, system code page), then scanned against each of the three key
// tables, and scanned raw as well (the scanner must stay inside any buffer,
// zero-terminated or not).

#include "gc/config/GCHeapConfig.h"
#include "player/core/config/ConfigKeys.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace coreplayer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text = decodeConfigText(data, size);
    // An exact-size copy, so reading past the end is caught.
    std::vector<char> raw(data, data + size);
    for (ConfigFile file : { ConfigFile::User, ConfigFile::Admin, ConfigFile::Oem }) {
        GlobalsSettings settings;
        KKgc::GCHeapConfig heapConfig;
        ConfigContext context { settings, &heapConfig };
        applyConfigText(file, context, text.data(), text.size());
        GlobalsSettings rawSettings;
        ConfigContext rawContext { rawSettings, nullptr, true, true };
        applyConfigText(file, rawContext, raw.data(), raw.size());
    }
    return 0;
}
