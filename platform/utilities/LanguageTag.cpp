#include "platform/utilities/LanguageTag.h"

#include <cstring>
#include <initializer_list>

namespace platform {

namespace {

bool isAsciiAlphanumeric(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isOneOf(const base::ZolvoString& text, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (text.equalsCString(name))
            return true;
    return false;
}

bool isEmpty(const base::ZolvoString& text)
{
    return text.length() == 0;
}

// Languages whose script is always written out.
bool showsScript(const base::ZolvoString& language)
{
    return isOneOf(language, { "az", "bs", "ha", "iu", "sr", "tg", "uz" });
}

} // namespace

void LanguageTag::clearFields()
{
    m_language = "";
    m_script = "";
    m_region = "";
}

int LanguageTag::parse(const char* text)
{
    // 1. Empty fields; no text fails.
    clearFields();
    if (!text)
        return 0;
    // 2-3. Walk the runs through the length-and-state transitions.
    enum class State { Start, AfterLanguage, AfterScript, AfterRegion };
    State state = State::Start;
    const char* at = text;
    for (;;) {
        size_t length = 0;
        while (isAsciiAlphanumeric(at[length]))
            ++length;
        if (length == 0)
            break;
        bool shortRun = length == 2 || length == 3;
        if (state == State::Start && shortRun) {
            m_language.assign(at, int(length));
            state = State::AfterLanguage;
        } else if (state == State::AfterLanguage && length == 4) {
            m_script.assign(at, int(length));
            state = State::AfterScript;
        } else if ((state == State::AfterLanguage || state == State::AfterScript) && shortRun) {
            m_region.assign(at, int(length));
            state = State::AfterRegion;
        } else {
            clearFields();
            return 0;
        }
        at += length;
        if (*at)
            ++at;   // one separator
    }
    // 4. A language is required.
    if (isEmpty(m_language)) {
        clearFields();
        return 0;
    }
    // 5. Normalise the case.
    m_language.toLowerCase();
    m_region.toUpperCase();
    if (!isEmpty(m_script)) {
        m_script.toLowerCase();
        base::ZolvoString first = base::ZolvoString::substring(m_script, 0, 0);
        first.toUpperCase();
        base::ZolvoString rest = base::ZolvoString::substring(m_script, 1, -1);
        first.append(rest.c_str());
        m_script = first;
    }
    // 6. Script defaults and the overrides by region.
    applyScriptDefaults();
    return 1;
}

void LanguageTag::applyScriptDefaults()
{
    const bool noScript = isEmpty(m_script);
    if (noScript && isOneOf(m_language, { "az", "bs", "sr", "tg", "uz" }))
        m_script = "Cyrl";
    else if (noScript && m_language.equalsCString("iu"))
        m_script = "Cans";

    if (m_language.equalsCString("ha")) {
        if (isOneOf(m_region, { "GH", "NE" }) || noScript)
            m_script = "Latn";
    } else if (m_language.equalsCString("zh")) {
        if (isOneOf(m_region, { "CN", "SG" }))
            m_script = "Hans";
        else if (isOneOf(m_region, { "TW", "HK", "MO" }))
            m_script = "Hant";
        else if (noScript)
            m_script = "Hans";
    } else if (m_language.equalsCString("mn")) {
        if (m_region.equalsCString("CN"))
            m_script = "Mong";
        else if (m_region.equalsCString("SG"))
            m_script = "Cyrl";
    } else if (m_language.equalsCString("pa")) {
        if (m_region.equalsCString("PK"))
            m_script = "Arab";
        else if (m_region.equalsCString("IN"))
            m_script = "Guru";
    }
}

void formatLanguageTag(base::ZolvoString& out, const LanguageTag& tag, const char* separator)
{
    out = tag.language().c_str();
    const bool hasRegion = !isEmpty(tag.region());
    bool withScript = showsScript(tag.language()) || (tag.language().equalsCString("zh") && !hasRegion);
    if (withScript && !isEmpty(tag.script())) {
        out.append(separator);
        out.append(tag.script().c_str());
    }
    if (hasRegion) {
        out.append(separator);
        out.append(tag.region().c_str());
    }
}

void formatLanguageScript(base::ZolvoString& out, const LanguageTag& tag, const char* separator)
{
    out = tag.language().c_str();
    bool withScript = showsScript(tag.language()) || tag.language().equalsCString("zh");
    if (withScript && !isEmpty(tag.script())) {
        out.append(separator);
        out.append(tag.script().c_str());
    }
}

} // namespace platform
