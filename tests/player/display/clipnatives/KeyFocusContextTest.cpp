// Class 800 with the keyboard focus on clip "a" of the boxes movie: code
// that may not reach the context of the focused clip's movie reads no key.

#include "player/core/input/ZolvoKey.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/display/actions/LegacyInputNatives.h"
#include "player/display/list/DisplayList.h"
#include "player/display/runner/ScriptPlayer.h"
#include "tests/player/display/clipnatives/ClipNativesFixture.h"

namespace coreplayer::test {
namespace {

class KeyFocusContextTest : public ClipNativesFixture {
protected:
    legacy::ScriptAtom key(int32_t index)
    {
        legacy::ScriptAtom result;
        legacy::NativeCall c {heap(), nullptr, index, {}, result};
        keys.call(c);
        return result;
    }

    LegacyInputNatives keys {*f.tree.player, LegacyInputNatives::kKeyClass};
};

TEST_F(KeyFocusContextTest, CodeThatMayNotReachTheFocusedMoviesContextReadsNoKey)
{
    load(8);
    PlayerSecurity& security = f.tree.player->security();
    SecurityContext* own = security.securityContexts().contextForMovieURL("http://a.example/movie.qvx", 8);
    SecurityContext* other = security.securityContexts().contextForMovieURL("http://elsewhere.example/other.qvx", 8);
    ASSERT_TRUE(own && other && own != other);
    ASSERT_FALSE(other->allowsAccess(own, false));
    DisplayList* list = rootDisplayListOf(*f.tree.player);
    ASSERT_TRUE(list);
    f.tree.player->focusState().currentKey = ZolvoKey('a', false);
    struct Case {
        const char* what;
        bool focused;
        SecurityContext* movieContext;
        SecurityContext* running;
        bool reads;
    };
    const Case cases[] = {
        {"the focus's own code", true, own, own, true},
        {"another domain's code", true, own, other, false},
        {"code of no context", true, own, nullptr, false},
        {"a focus of no context", true, nullptr, other, true},
        {"no focus", false, own, other, true},
    };
    for (const Case& c : cases) {
        root->setMovieSecurityContext(c.movieContext, false);
        list->setTabFocus(c.focused ? a : nullptr, SubsampleRect());
        SecurityContextScope scope(security, c.running);
        EXPECT_EQ(key(0).numberValue(), c.reads ? 'a' : 0) << c.what;
        EXPECT_EQ(key(1).numberValue(), c.reads ? 65 : 0) << c.what;
        const legacy::ScriptAtom accessible = key(4);
        ASSERT_TRUE(accessible.isBoolean()) << c.what;
        EXPECT_EQ(accessible.booleanValue(), c.reads) << c.what;
    }
    list->setTabFocus(nullptr, SubsampleRect());
    root->setMovieSecurityContext(nullptr, false);
}

} // namespace
} // namespace coreplayer::test
