#pragma once
// The user's preferred languages as the platform lists them: ';'-separated
// tags, most preferred first, each parsed as a LanguageTag and formatted
// with "-" ("en;zh-TW;sr-Cyrl"). Entries that do not parse are skipped; an
// empty list is "en".

#include "base/text/strings/ZolvoString.h"

#include <string>
#include <vector>

namespace platform {

// The list of 'entries' (language tags as DeviceProfile reads them).
base::ZolvoString preferredLanguageList(const std::vector<std::string>& entries);

// The list of this process's LANGUAGE (else LANG), computed on first use
// and kept for the process. Any thread; a race computes the same list twice.
void PlatformGetPreferredLanguages(base::ZolvoString& out);

} // namespace platform
