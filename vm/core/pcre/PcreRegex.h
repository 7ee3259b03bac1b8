#pragma once
// A compiled pattern of the PCRE library (8-bit API, UTF-8 subjects), and
// the counted collected holder through which RegExp objects and the core's
// pattern cache share one compile. No exception crosses the library: every
// outcome is a return value.

#include "gc/collector/RCObject.h"

#include <cstdint>

struct real_pcre;   // the library's compiled pattern

namespace qorex {

class PcreRegex {
public:
    PcreRegex() = default;
    ~PcreRegex();
    PcreRegex(const PcreRegex&) = delete;
    PcreRegex& operator=(const PcreRegex&) = delete;

    // 'pattern' holds 'length' bytes (NULs included). False with the
    // library's error text and offset when it does not compile.
    bool compile(const char* pattern, int32_t length, int options, const char** errorText, int* errorOffset,
                 const unsigned char* tables = nullptr);
    // The library's match: the count of filled pairs, or a negative code.
    int exec(const char* subject, int32_t length, int32_t start, int options, int* vector, int vectorSize) const;
    // The same under limits on the matcher's calls and on its recursion
    // depth; hitting one gives PCRE_ERROR_MATCHLIMIT or PCRE_ERROR_RECURSIONLIMIT.
    int exec(const char* subject, int32_t length, int32_t start, int options, int* vector, int vectorSize,
             unsigned long matchLimit, unsigned long recursionLimit) const;
    // Machine stack bytes one level of the matcher's recursion takes.
    static int32_t recursionFrameBytes();
    int info(int what, void* out) const;
    // The number of a named group, or a negative code.
    int namedSubstring(const char* name) const;
    const real_pcre* pattern() const { return m_pattern; }

    void setNotOwner(bool notOwner) { m_notOwner = notOwner; }
    // Process-wide: compiled patterns are never freed while set.
    static void setKeepPatterns(bool keep);
    static bool keepPatterns();

private:
    bool m_notOwner = false;
    real_pcre* m_pattern = nullptr;
};

// One compile, shared by counted references; owns its wrapper.
class PcreRegexHolder final : public KKgc::RCObject {
public:
    static constexpr uint32_t kAllocFlags = KKgc::GC::kZero;   // with RCObject's: 0x0F

    explicit PcreRegexHolder(PcreRegex* regex) : m_regex(regex) { }
    ~PcreRegexHolder() override;

    PcreRegex* regex() const { return m_regex; }

private:
    PcreRegex* m_regex;
};

} // namespace qorex
