// NativeProcess as movie code outside the application sandbox sees it: the
// class answers, a new process is not running, start stops at its checks;
// the argument escaping of the process script; the updater, which this
// runtime does not offer.

#include "tests/player/display/script/objects/DisplayWorld.h"
#include "tests/tools/tvxprobe/ProbeCases.h"
#include "vm/core/multinames/MultinameTable.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using Kind = qorex::tvxrun::Outcome::Kind;

TEST(NativeProcessScript, AnswersAndChecksBeforeStarting)
{
    // Each row holds an expression, whether it returns or raises, and the expected text. Rows that
    // need a process or a description construct their own, so no row depends on an earlier one. A
    // fresh description has a null executable, so start ends in #3214, while a null description
    // already fails with #1009. On a process that was never started, closeInput and exit return
    // quietly instead of raising.
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"zolvo.desktop.NativeProcess.isSupported", Kind::Returned, "true"},
        {"zolvo.desktop.NativeProcess.isValidExecutable(null)", Kind::Raised, "TypeError #2007"},
        {"new zolvo.desktop.NativeProcess().running", Kind::Returned, "false"},
        {"new zolvo.desktop.NativeProcess().start(new zolvo.desktop.NativeProcessStartupInfo())", Kind::Raised,
            "ArgumentError #3214"},
        {"new zolvo.desktop.NativeProcess().start(null)", Kind::Raised, "TypeError #1009"},
        {"new zolvo.desktop.NativeProcess().closeInput()", Kind::Returned, "undefined"},
        {"new zolvo.desktop.NativeProcess().exit(true)", Kind::Returned, "undefined"},
        {"new zolvo.desktop.NativeProcessStartupInfo().arguments.length", Kind::Returned, "0"},
        {"new zolvo.desktop.NativeProcessStartupInfo().executable", Kind::Returned, "null"},
        {"new zolvo.desktop.NativeProcessStartupInfo().workingDirectory", Kind::Returned, "null"},
        {"zolvo.desktop.Updater.isSupported", Kind::Returned, "false"},
    });
}

// The private escaping method, called through its own binding: the name
// in whatever namespace the process class declares it.
qorex::Multiname privateName(coreplayer::test::DisplayWorld& w, qorex::Atom object, const char* localName)
{
    // Starts at the object's own traits and climbs through the bases, so the most derived
    // declaration of the name wins. Only the local name is compared; the namespace comes from the
    // entry that matched.
    for (qorex::Traits* t = w.top->toTraits(object); t; t = t->base()) {
        qorex::TraitsBindings* bindings = t->getTraitsBindings();
        qorex::MultinameTable* table = bindings ? bindings->table() : nullptr;
        // Position 0 both starts the walk and ends it, so a traits without a table skips the loop.
        for (int32_t p = table ? table->next(0) : 0; p > 0; p = table->next(p))
            if (table->nameAt(p) && qorex::String::equalsLatin1(table->nameAt(p), localName, int32_t(std::strlen(localName))))
                return qorex::Multiname(table->namespaceAt(p), table->nameAt(p));
    }
    // ADD_FAILURE marks the test failed but does not leave the function, so a name must still be
    // returned.
    ADD_FAILURE() << "no member " << localName;
    return w.name(localName);
}

TEST(NativeProcessScript, ArgumentsAreEscapedForTheCommandLine)
{
    coreplayer::test::DisplayWorld::run([](coreplayer::test::DisplayWorld& w) {
        qorex::Atom process = w.make("zolvo.desktop.NativeProcess");
        const qorex::Multiname escape = privateName(w, process, "escapeArgumentIfNeeded");
        auto escaped = [&](qorex::Atom argument) {
            qorex::Atom argv[2] = {process, argument};
            // The receiver sits in argv[0] and is not counted, hence a count of 1 with two atoms.
            return w.text(qorex::callPropertyByBinding(qorex::atomPointer<qorex::OxmObject>(process), escape, 1, argv));
        };
        struct Case {
            const char* argument;
            const char* escaped;
        };
        // Two rules combine here: a double quote gets a backslash, and a space puts quotes around
        // the whole argument. So say "hi" first becomes say \"hi\" and is then wrapped, while a
        // lone quote is escaped but not wrapped. A tab does not cause wrapping.
        const Case cases[] = {
            {"a\"b", "a\\\"b"},
            {"a b", "\"a b\""},
            {"plain-text_1", "plain-text_1"},
            {"", ""},
            {"say \"hi\"", "\"say \\\"hi\\\"\""},
            {"\"", "\\\""},
            {"tab\tkept", "tab\tkept"},
        };
        for (const Case& c : cases)
            EXPECT_EQ(escaped(w.str(c.argument)), c.escaped) << c.argument;
        // Null is not treated as a text; the escaping raises.
        EXPECT_EQ(w.raised([&] { escaped(qorex::kNullObjectAtom); }), "TypeError #1009");

        qorex::Atom updater = w.make("zolvo.desktop.Updater");
        // An Updater can be constructed even though isSupported is false; it is the update call
        // that raises. The call is made twice, once for the error's class and number and once for
        // its message.
        EXPECT_EQ(w.raised([&] { w.call(updater, "update", {qorex::kNullObjectAtom, w.str("2.0")}); }), "IllegalOperationError #0");
        EXPECT_EQ(w.raisedMessage([&] { w.call(updater, "update", {qorex::kNullObjectAtom, w.str("2.0")}); }),
            "This method is not supported in this profile.");
    });
}

} // namespace
