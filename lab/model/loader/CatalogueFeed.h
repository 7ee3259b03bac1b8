#pragma once
// Completes the load of one data file with a text the caller read, for runs
// that have no player or bundle to load it through (probes, tests,
// benchmarks): a load the file's parser is running is dropped, the text
// becomes the parser's data, its completion event is dispatched (the
// parser's own listener turns the text into records) and the loader's
// handler for the file installs them, as it does when the load completes
// by itself. Database.init is not needed first, and the loader's handler
// runs once whether or not Database.init registered it.

#include "vm/exec/script/Script.h"

#include <string_view>

namespace lab {

enum class DataFile { Chemicals,
    Reactions };

void completeLoad(qorex::script::Env env, DataFile file, std::string_view text);

} // namespace lab
