// The security filter of the uncaught-error chain, on a headless core: a
// Loader made by code of a realm that may not reach the failing content is
// not offered the event, while its content's LoaderInfo, the target, is.

#include "tests/player/events/EventTestSupport.h"

#include "player/loading/script/LoaderNatives.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "scriptblocks/player/ids/LoaderIds.h"

#include <string>

namespace coreplayer::test {
namespace {

namespace ids = qorex::scriptblocks::player::classes;

class UncaughtFilterTest : public EventFixture {
protected:
    // A Loader made as code of 'by'.
    LoaderObject* loaderMadeBy(ScriptMovie& by)
    {
        by.setDomainEnv(h.movie.domainEnv());
        MovieCode as(&h.core, PlayerCodeContext::create(&h.gc, by.domainEnv(), PlayerOxmCore::createCompatibilityFlags(by.version()), &by));
        return static_cast<LoaderObject*>(make(ids::Loader::id, {}));
    }
    EventDispatcherObject* uncaughtErrorEventsOf(qorex::OxmObject* object)
    {
        return EventDispatcherObject::asDispatcher(qorex::atomPointer<qorex::OxmObject>(get(object, "uncaughtErrorEvents")));
    }
};

TEST_F(UncaughtFilterTest, ALoaderOfARealmThatMayNotReachTheContentIsNotOffered)
{
    SecurityRealm elsewhere(&h.gc);
    elsewhere.set(top, h.realm.domainEnv());
    ScriptMovie outsider(&h.gc, &elsewhere, "http://elsewhere.example/outsider.qvx", 32, false);
    struct Case {
        const char* madeBy;
        ScriptMovie* movie;
        const char* heard;
    };
    const Case cases[] = {
        {"the content's realm", &h.movie, "loader:1 info:2 loader:3"},
        {"another realm", &outsider, "info:2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.madeBy);
        log.clear();
        h.lines.clear();
        LoaderObject* loader = loaderMadeBy(*c.movie);
        add(uncaughtErrorEventsOf(loader), "uncaughtError", logger("loader"));
        add(uncaughtErrorEventsOf(loader->get_contentLoaderInfo()), "uncaughtError", logger("info"));
        ScriptMovie content(&h.gc, &h.realm, "app:/content.qvx", 32, false);
        content.setLoader(loader);
        Raised thrown = raisedBy(&h.core, [this] { top->throwNullArgumentError("x"); });
        h.core.handleUncaughtException(thrown.exception, top, &content);
        EXPECT_EQ(joinedLog(), c.heard);
        EXPECT_EQ(h.lines.size(), 1u);
    }
    elsewhere.clear();
}

} // namespace
} // namespace coreplayer::test
