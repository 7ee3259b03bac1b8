#pragma once
// Completes the loads of the two data files with texts the caller read, as
// the URL loader will once it reads "app:/" files: the text becomes the
// data of the loader's parser for that file, whose completion event is then
// dispatched (the parser's own listener turns it into records, the
// loader's installs them). CSVLoader.Load must have registered its
// listeners (Database.init).

#include "vm/exec/script/Script.h"

#include <string_view>

namespace lab {

enum class DataFile { Chemicals, Reactions };

void completeLoad(qorex::script::Env env, DataFile file, std::string_view text);

} // namespace lab
