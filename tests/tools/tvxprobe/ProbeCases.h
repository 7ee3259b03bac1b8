#pragma once
// A table of probe expressions and what each gives, evaluated one after
// another on one player probe (a headless player core with both blocks),
// a fresh one or the caller's.

#include "tools/tvxprobe/Prober.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace qorex::tvxprobe::test {

struct ProbeCase {
    const char* expression;
    tvxrun::Outcome::Kind kind;
    const char* text;
};

// 'withMessage': an error's text carries its message.
inline void expectOutcomes(Prober& prober, std::initializer_list<ProbeCase> cases, bool withMessage = false)
{
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.expression);
        tvxrun::Outcome outcome = prober.evaluate(c.expression, withMessage);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.text, c.text);
    }
}

inline void expectPlayerOutcomes(std::initializer_list<ProbeCase> cases)
{
    Prober prober {PlayerProbe {}};
    expectOutcomes(prober, cases);
}

} // namespace qorex::tvxprobe::test
