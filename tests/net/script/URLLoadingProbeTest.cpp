// URLVariables, URLLoader and URLStream as script code constructs and calls
// them, through the evaluator of `tvxprobe --player`: decoding and the text
// form of variables, the loader's first state and the stream's refusals
// before any load; in both collector modes.

#include "tools/tvxprobe/Prober.h"

#include "gc/config/GCConfig.h"

#include <gtest/gtest.h>

#include <string>

namespace qorex::tvxprobe {
namespace {

using Kind = tvxrun::Outcome::Kind;

class URLLoadingProbeTest : public ::testing::TestWithParam<uint32_t> {
protected:
    Prober m_prober {PlayerProbe {false, GetParam()}};
};

TEST_P(URLLoadingProbeTest, ExpressionsGiveTheirValuesOrErrors)
{
    struct Case {
        const char* expression;
        bool raises;
        const char* text;
    };
    const Case cases[] = {
        // A repeated name becomes an Array of its values, in order.
        {"new zolvo.net.URLVariables(\"a=1&b=2&a=3\").a", false, "1,3"},
        {"new zolvo.net.URLVariables(\"a=1&b=2&a=3\").a.length", false, "2"},
        {"new zolvo.net.URLVariables(\"a=1&b=2&a=3\").b", false, "2"},
        {"new zolvo.net.URLVariables(\"a=1&a=2&a=3\").a.length", false, "3"},
        // "+" and %20 both become spaces; an "=" inside the value stays.
        {"new zolvo.net.URLVariables(\"x=a+b%20c\").x", false, "a b c"},
        {"new zolvo.net.URLVariables(\"k=a=b\").k", false, "a=b"},
        {"new zolvo.net.URLVariables(\"e=%C3%A9%E4%B8%AD\").e", false, "\xc3\xa9\xe4\xb8\xad"},
        {"new zolvo.net.URLVariables(\"e=\").e", false, ""},
        // A piece without "=" (the empty text too) is refused.
        {"new zolvo.net.URLVariables(\"a=1&&b=2\")", true, "Error #2101"},
        {"new zolvo.net.URLVariables(\"\")", true, "Error #2101"},
        {"new zolvo.net.URLVariables(\"a\")", true, "Error #2101"},
        {"new zolvo.net.URLVariables(\"a=1&\")", true, "Error #2101"},
        {"new zolvo.net.URLVariables()..decode(null)", true, "TypeError #1009"},
        // The text form: escaped names and values, an Array once per element.
        {"new zolvo.net.URLVariables(\"n=1&n=2\").toString()", false, "n=1&n=2"},
        {"new zolvo.net.URLVariables(\"s=%C3%A9+%26%3D\").toString()", false, "s=%C3%A9%20%26%3D"},
        {"new zolvo.net.URLVariables(\"a%20b=c\").toString()", false, "a%20b=c"},
        {"new zolvo.net.URLVariables().toString()", false, ""},
        {"zolvo.net.URLLoaderDataFormat.VARIABLES", false, "variables"},
        // A loader before its first load.
        {"new zolvo.net.URLLoader().dataFormat", false, "text"},
        {"new zolvo.net.URLLoader().data", false, "undefined"},
        {"new zolvo.net.URLLoader().bytesTotal", false, "0"},
        {"new zolvo.net.URLLoader().close()", true, "IOError #2029"},
        {"new zolvo.net.URLLoader().load(null)", true, "TypeError #2007"},
        // A stream before its first load.
        {"new zolvo.net.URLStream().connected", false, "false"},
        {"new zolvo.net.URLStream().readUTFBytes(1)", true, "IOError #2029"},
        {"new zolvo.net.URLStream().readBytes(null)", true, "IOError #2029"},
        {"new zolvo.net.URLStream().load(null)", true, "TypeError #2007"},
        {"new zolvo.net.URLStream().endian", false, "bigEndian"},
        {"new zolvo.net.URLStream().objectEncoding", false, "3"},
        {"new zolvo.net.URLStream().length", false, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        const tvxrun::Outcome outcome = m_prober.evaluate(c.expression);
        EXPECT_EQ(outcome.kind, c.raises ? Kind::Raised : Kind::Returned);
        EXPECT_EQ(outcome.text, c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(CollectorModes, URLLoadingProbeTest, ::testing::Values(0u, KKgc::GCConfig::kModeGreedy),
                         [](const ::testing::TestParamInfo<uint32_t>& info) { return info.param ? std::string("Greedy") : std::string("Default"); });

} // namespace
} // namespace qorex::tvxprobe
