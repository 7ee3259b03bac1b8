// Arbitrary bytes as the chemicals file and, split at the first NUL, the
// reactions file: the CSV reader parses them and the catalogue installs the
// rows, as when both loads complete. Rows that make the installation raise
// its script errors are expected; anything else (a crash, a hang, a leak of
// the sanitizers' kind) is a fault. Each input gets a lab player of its own,
// torn down after it, so nothing carries over from one input to the next.

#include "lab/model/csv/CsvRecords.h"
#include "lab/model/loader/CatalogueFeed.h"
#include "tools/labprobe/LabProber.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 14))
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t split = text.find('\0');
    const std::string_view chemicals = text.substr(0, split);
    const std::string_view reactions = split == std::string_view::npos ? std::string_view() : text.substr(split + 1);
    (void)lab::csv::parseRecords(text);
    lab::probe::LabProber prober({});
    prober.run([&](qorex::script::Env env) {
        lab::completeLoad(env, lab::DataFile::Reactions, reactions);
        lab::completeLoad(env, lab::DataFile::Chemicals, chemicals);
    });
    return 0;
}
