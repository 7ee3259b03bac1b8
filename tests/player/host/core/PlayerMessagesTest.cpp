// The player's message table and formatting, the console, and the report
// of uncaught errors.

#include "tests/player/host/core/HeadlessCoreFixture.h"

#include "player/host/console/ConsoleLineWriter.h"
#include "player/host/messages/PlayerErrorMessages.h"
#include "player/host/oxmcore/UncaughtErrorDispatcher.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorMessageTable.h"

namespace coreplayer::test {
namespace {

using namespace qorex;

TEST(PlayerMessages, TemplatesFillPlaceholdersOneToEight)
{
    struct Case {
        const char16_t* text;
        std::vector<std::u16string> args;   // u"\x01" stands for an absent argument
        const char16_t* out;
    };
    const Case kCases[] = {
        {u"Parameter %1 must be non-null.", {u"x"}, u"Parameter x must be non-null."},
        {u"%2-%1", {u"a", u"b"}, u"b-a"},
        {u"%8", {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"eight"}, u"eight"},
        {u"a%9b", {u"x"}, u"ab"},
        {u"a%xb", {u"x"}, u"ab"},
        {u"100%", {}, u"100%"},
        {u"%%1", {u"x"}, u"1"},
        {u"[%1]", {u"\x01"}, u"[]"},
        {u"[%3]", {u"x"}, u"[]"},
    };
    for (const Case& c : kCases) {
        std::vector<std::u16string_view> views;
        for (const std::u16string& a : c.args)
            views.push_back(a == u"\x01" ? std::u16string_view() : std::u16string_view(a));
        std::u16string out;
        formatPlayerTemplate(out, c.text, views.data(), int(views.size()));
        EXPECT_TRUE(out == c.out) << std::string(out.begin(), out.end());
    }
}

TEST(PlayerMessages, ThePlayerTableIsSortedAndSearchedBeforeTheVms)
{
    const ErrorMessageTable& table = playerErrorMessageTable();
    for (size_t i = 1; i < table.ids.size(); ++i)
        EXPECT_LT(table.ids[i - 1].id, table.ids[i].id);
    for (const ErrorIdEntry& e : table.ids) {
        EXPECT_GE(e.id, 2000);
        EXPECT_LE(e.id, 3789);
    }
    ErrorMessageTables both = playerErrorMessageTables();
    struct Case {
        int32_t id;
        const char* text;   // null: in neither table
    };
    constexpr Case kCases[] = {
        {2000, "No active security context."},
        {2027, "Parameter %1 must be a non-negative number; got %2."},
        {2070, "Security sandbox violation: caller %1 cannot access Stage owned by %2."},
        {2193, "Security sandbox violation: %1: %2 cannot access %3."},
        {3769, "Security sandbox violation: Only simple headers can be used with navigateToUrl() or sendToUrl()."},
        {2007, "Parameter %1 must be non-null."},               // the VM's
        {2108, "The value %1 is not a valid Array length."},   // left to the VM's raiser
        {1065, "Variable %1 is not defined."},
        {2002, nullptr},
        {9999, nullptr},
    };
    for (const Case& c : kCases) {
        const char* found = findErrorMessage(c.id, both);
        if (!c.text)
            EXPECT_EQ(found, nullptr) << c.id;
        else
            EXPECT_STREQ(found, c.text) << c.id;
    }
}

TEST(PlayerMessages, MessagesCarryTemplatesOnlyWithTheDebuggerObject)
{
    struct Case {
        bool debugging;
        int32_t id;
        const char* argument;
        const char* message;
    };
    constexpr Case kCases[] = {
        {false, 2007, "x", "Error #2007"},
        {true, 2007, "x", "Error #2007: Parameter x must be non-null."},
        {true, 2000, nullptr, "Error #2000: No active security context."},
        {false, 9999, nullptr, "Error #9999"},
        {true, 9999, nullptr, "Error #9999"},
        {true, 2001, "3", "Error #2001: Too few arguments were specified; got 3,  expected."},
    };
    for (bool debugging : {false, true}) {
        auto h = std::make_unique<HeadlessCore>(debugging);
        for (const Case& c : kCases) {
            if (c.debugging != debugging)
                continue;
            String* args[1] = {c.argument ? h->core.strings().newStringUTF8(c.argument) : nullptr};
            EXPECT_EQ(utf8(h->core.formatPlayerErrorMessage(c.id, args, 1)), c.message) << c.id;
        }
    }
}

TEST(ConsoleLineWriter, SendsWholeLinesAndKeepsTheRest)
{
    std::vector<std::string> lines;
    ConsoleLineWriter writer([&](std::string_view line) { lines.emplace_back(line); });
    writer.writeText("first\nsec");
    writer.writeRun("ond\nthird", 9);
    writer.writeRun("ignored", 0);
    EXPECT_EQ(lines, (std::vector<std::string> {"first", "second"}));
    EXPECT_EQ(writer.pending(), "third");
    writer.writeText("\n");
    EXPECT_EQ(lines.back(), "third");
    EXPECT_EQ(writer.pending(), "");
}

// The event classes' seam: answers whether a listener cancelled.
class CancellingDispatcher final : public UncaughtErrorDispatcher {
public:
    bool dispatchUncaughtError(PlayerToplevel*, ScriptMovie* movie, Atom) override
    {
        ++dispatched;
        failing = movie;
        return cancel;
    }
    bool cancel = true;
    int dispatched = 0;
    ScriptMovie* failing = nullptr;
};

class UncaughtTest : public ::testing::Test {
protected:
    // A raised error of builtin class 'errorClass'.
    Exception* raise(BuiltinClassId errorClass, int32_t id)
    {
        PlayerToplevel* t = toplevel();
        return raisedBy(&h.core, [&] { t->throwErrorOfClass(errorClass, id); }).exception;
    }
    Exception* raisePlayer(uint32_t classId, int32_t id)
    {
        PlayerToplevel* t = toplevel();
        return raisedBy(&h.core, [&] { h.core.throwPlayerError(t->playerClass(classId), id); }).exception;
    }
    PlayerToplevel* toplevel() { return h.core.toplevelFor(h.movie); }

    std::unique_ptr<HeadlessCore> m_core = std::make_unique<HeadlessCore>();
    HeadlessCore& h = *m_core;
};

TEST_F(UncaughtTest, AnUncaughtErrorIsWrittenToTheConsole)
{
    h.core.handleUncaughtException(raise(BuiltinClassId::TypeError, 2007), toplevel(), &h.movie);
    EXPECT_EQ(h.lines, (std::vector<std::string> {"TypeError: Error #2007"}));
    EXPECT_FALSE(h.core.verifyErrorSeen());
    h.core.handleUncaughtException(raise(BuiltinClassId::VerifyError, 1107), nullptr, nullptr);
    EXPECT_EQ(h.lines.back(), "VerifyError: Error #1107");
    EXPECT_TRUE(h.core.verifyErrorSeen());
}

TEST_F(UncaughtTest, ACancelledEventReportsNothing)
{
    CancellingDispatcher dispatcher;
    h.core.setUncaughtErrorDispatcher(&dispatcher);
    h.core.addUncaughtListener();
    Exception* e = raise(BuiltinClassId::VerifyError, 1107);
    h.core.handleUncaughtException(e, toplevel(), &h.movie);
    EXPECT_EQ(dispatcher.dispatched, 1);
    EXPECT_EQ(dispatcher.failing, &h.movie);
    EXPECT_TRUE(h.lines.empty());
    EXPECT_FALSE(h.core.verifyErrorSeen());
    // Not cancelled: reported.
    dispatcher.cancel = false;
    h.core.handleUncaughtException(e, toplevel(), &h.movie);
    EXPECT_EQ(dispatcher.dispatched, 2);
    EXPECT_EQ(h.lines, (std::vector<std::string> {"VerifyError: Error #1107"}));
    EXPECT_TRUE(h.core.verifyErrorSeen());
    // Without listeners nothing is dispatched.
    dispatcher.cancel = true;
    h.core.removeUncaughtListener();
    h.core.handleUncaughtException(e, toplevel(), &h.movie);
    EXPECT_EQ(dispatcher.dispatched, 2);
    EXPECT_EQ(h.lines.size(), 2u);
    h.core.setUncaughtErrorDispatcher(nullptr);
}

TEST_F(UncaughtTest, AfterTerminationOnlyTheTimeoutErrorIsQuiet)
{
    h.core.setTerminating(true);
    h.core.handleUncaughtException(raisePlayer(scriptblocks::player::classes::ScriptTimeoutError::id, 1502), toplevel(),
                                   &h.movie);
    EXPECT_TRUE(h.lines.empty());
    h.core.handleUncaughtException(raisePlayer(scriptblocks::player::classes::StackOverflowError::id, 1023), toplevel(),
                                   &h.movie);
    EXPECT_EQ(h.lines, (std::vector<std::string> {"Error: Error #1023"}));
    // An exception no handler may catch is never reported.
    Exception* e = raise(BuiltinClassId::Error, 1503);
    e->setFlags(e->flags() | Exception::kNeverCaught);
    h.core.handleUncaughtException(e, toplevel(), &h.movie);
    EXPECT_EQ(h.lines.size(), 1u);
}

} // namespace
} // namespace coreplayer::test
