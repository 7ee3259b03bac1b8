/*
 * Wraps the compile, match and query calls of PCRE around one pattern pointer. The pointer is null
 * until compile succeeds, and the match and query methods then answer PCRE_ERROR_NULL without
 * entering the library. PcreRegexHolder destroys the wrapper, whose destructor in turn frees the
 * pattern unless ownership or the process-wide keep flag forbids it.
 */
#include "vm/core/pcre/PcreRegex.h"

#include "base/vmpi/VMPIAlloc.h"

#include <atomic>
#include <pcre.h>

namespace qorex {

namespace {

// Shared by all threads. Relaxed order is enough, as the flag publishes no other data.
std::atomic<bool> s_keepPatterns { false };

} // namespace

void PcreRegex::setKeepPatterns(bool keep) { s_keepPatterns.store(keep, std::memory_order_relaxed); }
bool PcreRegex::keepPatterns() { return s_keepPatterns.load(std::memory_order_relaxed); }

PcreRegex::~PcreRegex()
{
    if (m_pattern && !m_notOwner && !keepPatterns())
        pcre_free(m_pattern);
    m_pattern = nullptr;
}

bool PcreRegex::compile(const char* pattern, int32_t length, int options, const char** errorText, int* errorOffset,
                        const unsigned char* tables)
{
    (void)length;   // the 8-bit API reads up to the NUL; callers pass NUL-terminated text
    int code = 0;
    m_pattern = pcre_compile2(pattern, options, &code, errorText, errorOffset, tables);
    return m_pattern != nullptr;
}

int PcreRegex::exec(const char* subject, int32_t length, int32_t start, int options, int* vector, int vectorSize) const
{
    if (!m_pattern)
        return PCRE_ERROR_NULL;
    // Without an extra block the library applies its built-in limits.
    return pcre_exec(m_pattern, nullptr, subject, length, start, options, vector, vectorSize);
}

int PcreRegex::exec(const char* subject, int32_t length, int32_t start, int options, int* vector, int vectorSize,
                    unsigned long matchLimit, unsigned long recursionLimit) const
{
    if (!m_pattern)
        return PCRE_ERROR_NULL;
    pcre_extra extra {};
    // The library reads a limit field only when its flag bit is set; the zeroed rest of the block
    // is ignored.
    extra.flags = PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    extra.match_limit = matchLimit;
    extra.match_limit_recursion = recursionLimit;
    return pcre_exec(m_pattern, &extra, subject, length, start, options, vector, vectorSize);
}

int32_t PcreRegex::recursionFrameBytes()
{
    // The library answers its frame size, negated, to this call.
    int size = -pcre_exec(nullptr, nullptr, nullptr, -999, -999, 0, nullptr, 0);
    // The result is always positive, which MatchLimits::forCallingThread relies on when it divides
    // the stack budget by it.
    return size > 0 ? size : 1024;
}

int PcreRegex::info(int what, void* out) const
{
    return m_pattern ? pcre_fullinfo(m_pattern, nullptr, what, out) : PCRE_ERROR_NULL;
}

int PcreRegex::namedSubstring(const char* name) const
{
    return m_pattern ? pcre_get_stringnumber(m_pattern, name) : PCRE_ERROR_NULL;
}

PcreRegexHolder::~PcreRegexHolder()
{
    if (m_regex) {
        // The wrapper is released with VMPI_free, not delete, so its destructor is called by hand
        // first. A regex handed to the holder must therefore live in VMPI-allocated memory.
        m_regex->~PcreRegex();
        VMPI_free(m_regex);
    }
    m_regex = nullptr;
}

} // namespace qorex
