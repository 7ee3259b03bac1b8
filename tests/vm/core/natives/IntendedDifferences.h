#pragma once
// The checked-in list of rules under which a differential test's results
// differ from node's on purpose: one rule name a line, then the reason. Each
// listed name must have a check in the test, and each must excuse at least
// one real difference, so the list cannot go stale.

#include "tests/vm/core/numbers/ExternalTool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qorex::test {

template<class Case>
class IntendedDifferences {
public:
    using Rule = std::function<bool(const Case&, const std::string& ours, const std::string& node)>;

    IntendedDifferences(const char* listFile, std::map<std::string, Rule> checks) : m_checks(std::move(checks))
    {
        std::ifstream in(::qorex::testing::testFile(listFile));
        std::string line;
        while (std::getline(in, line))
            if (!line.empty() && line[0] != '#')
                m_listed.push_back(line.substr(0, line.find(' ')));
        EXPECT_FALSE(m_listed.empty()) << listFile << " is missing or empty";
        for (const auto& name : m_listed)
            EXPECT_TRUE(m_checks.count(name)) << "listed rule without a check: " << name;
    }

    // True when the answers agree or a listed rule excuses the difference.
    bool accepts(const Case& c, const std::string& ours, const std::string& node)
    {
        if (ours == node)
            return true;
        for (const auto& name : m_listed) {
            auto check = m_checks.find(name);
            if (check != m_checks.end() && check->second(c, ours, node)) {
                ++m_excused[name];
                return true;
            }
        }
        return false;
    }

    // Runs 'script' (a file of the test folder) under node over the encoded
    // cases, one a line, and checks every answer 'answersOf' gives for a case
    // against node's line; then that every listed rule excused something.
    template<class Answers>
    void expectAgreementWithNode(const char* script, const std::vector<Case>& cases,
                                 const std::vector<std::string>& input, Answers&& answersOf)
    {
        auto lines = ::qorex::testing::runTool(std::string("node ") + ::qorex::testing::testFile(script), input);
        ASSERT_TRUE(lines) << "node failed";
        ASSERT_EQ(lines->size(), cases.size());
        int mismatches = 0;
        for (size_t i = 0; i < cases.size(); ++i)
            for (const std::string& ours : answersOf(cases[i]))
                if (!accepts(cases[i], ours, (*lines)[i]) && ++mismatches <= 20)
                    ADD_FAILURE() << input[i] << ": node " << (*lines)[i] << ", ours " << ours;
        EXPECT_EQ(mismatches, 0);
        expectEveryRuleSeen();
    }

    // 'count' cases from 'generator' (next()), encoded with 'encode', checked as above.
    template<class Generator, class Encode, class Answers>
    void expectGeneratedAgreeWithNode(const char* script, Generator& generator, int count, Encode&& encode,
                                      Answers&& answersOf)
    {
        std::vector<Case> cases;
        std::vector<std::string> input;
        for (int i = 0; i < count; ++i) {
            cases.push_back(generator.next());
            input.push_back(encode(cases.back()));
        }
        expectAgreementWithNode(script, cases, input, answersOf);
    }

    void expectEveryRuleSeen()
    {
        for (const auto& name : m_listed)
            EXPECT_GT(m_excused[name], 0) << "listed difference never seen: " << name;
    }

private:
    std::map<std::string, Rule> m_checks;
    std::vector<std::string> m_listed;
    std::map<std::string, int> m_excused;
};

} // namespace qorex::test
