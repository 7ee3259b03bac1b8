#pragma once
// A language tag as the platform reads it: language, script and region,
// with the script filled in for languages written in more than one script.
//
// parse() splits the text into runs of ASCII letters and digits, each ended
// by one separator character (the walk stops at an empty run), and matches
// each run by its length: 2-3 characters first is the language, then 4 the
// script, then 2-3 the region. Anything else fails, and a failed parse
// leaves all three fields empty.

#include "base/text/strings/ZolvoString.h"

namespace platform {

class LanguageTag {
public:
    LanguageTag() = default;
    // Parses 'text' (null: an empty tag).
    explicit LanguageTag(const char* text) { (void)parse(text); }

    // 1 on success; 0 with every field empty otherwise.
    [[nodiscard]] int parse(const char* text);

    // Lower case.
    const base::ZolvoString& language() const { return m_language; }
    // First letter upper case, the rest lower case.
    const base::ZolvoString& script() const { return m_script; }
    // Upper case.
    const base::ZolvoString& region() const { return m_region; }

private:
    void clearFields();
    void applyScriptDefaults();

    base::ZolvoString m_language;
    base::ZolvoString m_script;
    base::ZolvoString m_region;
};

// language; separator and script for az, bs, ha, iu, sr, tg, uz, and for zh
// without a region; separator and region when there is one ("zh-CN").
void formatLanguageTag(base::ZolvoString& out, const LanguageTag& tag, const char* separator);
// language; separator and script for az, bs, ha, iu, sr, tg, uz and zh ("zh_Hans").
void formatLanguageScript(base::ZolvoString& out, const LanguageTag& tag, const char* separator);

} // namespace platform
