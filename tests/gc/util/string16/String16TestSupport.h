#pragma once
// A collector (in the mode under test) with its string context, and helpers
// that read StringRep16 text.

#include "gc/util/string16/String16Context.h"
#include "gc/util/string16/StringRep16.h"
#include "tests/gc/collector/CollectorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace KKgc::test {

class String16Test : public ::testing::TestWithParam<uint32_t> {
protected:
    // A flat string of the ASCII or UTF-8 text (version 10: UTF-16 units).
    StringRep16* str(const char* text, bool legacy = false)
    {
        return StringRep16::fromUTF8(context, text, legacy ? 5 : 10);
    }
    static std::u16string units(StringRep16* s) { return reinterpret_cast<const char16_t*>(s->chars()); }

    // Behind a pointer: the collector's destructor is not noexcept, the fixture's must be.
    std::unique_ptr<TestCollector> collector = std::make_unique<TestCollector>(GCConfig { 256, true, false, GetParam() });
    TestCollector& gc = *collector;
    String16Context context { gc.get() };
};

inline std::string modeName(const ::testing::TestParamInfo<uint32_t>& info)
{
    return info.param == GCConfig::kModeGreedy ? "Greedy" : "Incremental";
}

#define INSTANTIATE_STRING16_MODES(Fixture) \
    INSTANTIATE_TEST_SUITE_P(Modes, Fixture, \
        ::testing::Values(::KKgc::GCConfig::kModeIncremental, ::KKgc::GCConfig::kModeGreedy), ::KKgc::test::modeName)

} // namespace KKgc::test
