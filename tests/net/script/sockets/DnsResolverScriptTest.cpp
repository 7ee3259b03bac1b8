// DNSResolver as script code uses it: this platform has no lookup service,
// so a lookup of any name, local ones included, dispatches exactly one
// ErrorEvent 2014 before it returns, and no "lookup" event follows.

#include "tests/net/script/sockets/SocketScriptRun.h"

#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/classes/AAAARecord.h"
#include "scriptblocks/player/classes/ARecord.h"
#include "scriptblocks/player/classes/MXRecord.h"
#include "scriptblocks/player/classes/PTRRecord.h"
#include "vm/core/classes/ClassClosure.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

using qorex::Atom;

TEST(DnsResolverScript, ALookupReportsOneErrorBeforeItReturns)
{
    SocketScriptRun run;
    ASSERT_TRUE(run.load());
    namespace classes = qorex::scriptblocks::player::classes;
    struct Lookup {
        const char* host;
        uint32_t recordType;
    };
    const std::vector<Lookup> lookups = {{"localhost", classes::ARecord::id}, {"127.0.0.1", classes::PTRRecord::id},
                                         {"::1", classes::AAAARecord::id}, {"", classes::MXRecord::id}};
    run.bound.enter([&] {
        Atom resolver = run.socket("makeResolver");
        size_t expected = 0;
        for (const Lookup& l : lookups) {
            SCOPED_TRACE(l.host);
            Atom type = run.bound.toplevel()->playerClass(l.recordType)->atom();
            EXPECT_EQ(run.call(resolver, "lookup", {run.text(l.host), type}), "undefined");
            ++expected;
            ASSERT_EQ(run.events(), expected) << "dispatched before lookup returned";
            Atom event = run.event(expected - 1);
            EXPECT_EQ(run.get(event, "type"), "error");
            EXPECT_EQ(run.get(event, "errorID"), "2014");
            EXPECT_EQ(run.call(event, "toString").find("ErrorEvent"), 1u) << run.call(event, "toString");
            EXPECT_EQ(run.get(event, "target"), run.show(resolver));
        }
    });
    // Nothing is left to come.
    (void)run.player()->serviceAsyncMessages(1000);
    run.bound.enter([&] { EXPECT_EQ(run.types(), "error,error,error,error"); });
}

} // namespace
} // namespace coreplayer::test
