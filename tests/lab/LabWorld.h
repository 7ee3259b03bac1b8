#pragma once
// The lab's tests run on labprobe's player: the lab block decoded as the
// movie's code and the device's language taken (Loc.init); the catalogue
// is completed from texts (CatalogueFeed.h). Typed-layer calls run inside
// a LabCode.

#include "lab/shell/code/LabCode.h"
#include "tools/labprobe/LabProber.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

namespace lab::test {

using Kind = qorex::tvxrun::Outcome::Kind;

// The folder of the tests' data files.
inline std::string fixtures()
{
    const char* dir = std::getenv("LAB_FIXTURES");
    return dir ? dir : "tests/lab/fixtures";
}

inline std::string catalogueFolder() { return fixtures() + "/catalogue"; }

// The device's language list for one probe (LANGUAGE wins over LANG).
class ScopedLanguage {
public:
    ScopedLanguage(const char* lang, const char* language)
    {
        set("LANG", lang);
        set("LANGUAGE", language);
    }
    ~ScopedLanguage()
    {
        unsetenv("LANG");
        unsetenv("LANGUAGE");
    }

private:
    static void set(const char* name, const char* value)
    {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
};

struct ProbeCase {
    const char* expression;
    Kind kind;
    const char* text;
};

inline void expectOutcomes(probe::LabProber& prober, std::initializer_list<ProbeCase> cases)
{
    ASSERT_EQ(prober.startup().kind, Kind::Returned) << prober.startup().text;
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.expression);
        qorex::tvxrun::Outcome outcome = prober.evaluate(c.expression);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.text, c.text);
    }
}

} // namespace lab::test
