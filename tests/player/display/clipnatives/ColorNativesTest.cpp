// Class 700 on the boxes movie: the colour object of clip "a" (by clip
// reference or by path) reads and writes the node's colour transform.

#include "player/core/player/CorePlayer.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/display/clipnatives/ColorNatives.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptPlayer.h"
#include "tests/player/display/clipnatives/ClipNativesFixture.h"

namespace coreplayer::test {
namespace {

class ColorNativesTest : public ClipNativesFixture {
protected:
    legacy::ScriptAtom color(legacy::ScriptObject* self, int32_t index, std::vector<legacy::ScriptAtom> args = {})
    {
        legacy::ScriptAtom result;
        legacy::NativeCall c {heap(), self, index, args, result};
        colors.call(c);
        return result;
    }
    const render::ColorTransform::Terms& terms(SObject* node) { return node->aux().colorTransform.terms; }

    ColorNatives colors {clips};
};

TEST_F(ColorNativesTest, SetRGBAndReadItBack)
{
    load(8);
    legacy::ScriptObject* self = object({{"target", clip(a)}});
    // Alpha terms are kept across setRGB.
    color(self, 1, {legacy::ScriptAtom::object(object({{"aa", number(50)}, {"ab", number(-10)}}))});
    color(self, 0, {number(16744448)});
    EXPECT_EQ(legacy::atomToNumber(color(self, 2)), 16744448);
    legacy::ScriptObject* read = color(self, 3).objectValue();
    ASSERT_NE(read, nullptr);
    const std::pair<const char*, double> expected[] = {
        {"ra", 0}, {"rb", 255}, {"ga", 0}, {"gb", 128}, {"ba", 0}, {"bb", 0}, {"aa", 50}, {"ab", -10}};
    for (const auto& [name, value] : expected)
        EXPECT_EQ(num(read, name), value) << name;
    EXPECT_EQ(a->aux().colorTransform.kind, render::ColorTransform::kMultiply | render::ColorTransform::kAdd);
    EXPECT_TRUE(a->flags() & SObject::kScriptMoved);
    // Clip "b" is untouched.
    EXPECT_EQ(b->aux().colorTransform.kind, render::ColorTransform::kIdentity);
}

TEST_F(ColorNativesTest, SetTransformChangesOnlyTheMembersGiven)
{
    load(8);
    // The target as a path from the calling timeline (none: the content root).
    legacy::ScriptObject* self = object({{"target", text("a")}});
    color(self, 1, {legacy::ScriptAtom::object(object({{"ra", number(50)}}))});
    EXPECT_EQ(terms(a).rMul, 128);
    EXPECT_EQ(terms(a).gMul, 256);
    EXPECT_EQ(terms(a).rAdd, 0);
    EXPECT_EQ(a->aux().colorTransform.kind, render::ColorTransform::kMultiply);
    // Percentages truncate: 33 % is 84.48, so 84; offsets are integers.
    color(self, 1, {legacy::ScriptAtom::object(object({{"ga", number(33)}, {"bb", number(-20.7)}}))});
    EXPECT_EQ(terms(a).rMul, 128);
    EXPECT_EQ(terms(a).gMul, 84);
    EXPECT_EQ(terms(a).bAdd, -20);
    EXPECT_EQ(num(color(self, 3).objectValue(), "ga"), 84 * 100.0 / 256);
}

TEST_F(ColorNativesTest, WithoutATargetNothingHappens)
{
    load(8);
    struct Case {
        const char* what;
        legacy::ScriptObject* self;
    };
    const Case cases[] = {
        {"no target", object({})},
        {"undefined target", object({{"target", legacy::ScriptAtom()}})},
        {"no such clip", object({{"target", text("nowhere")}})},
    };
    for (const Case& c : cases) {
        color(c.self, 0, {number(0xff0000)});
        EXPECT_TRUE(color(c.self, 2).isUndefined()) << c.what;
        EXPECT_TRUE(color(c.self, 3).isUndefined()) << c.what;
    }
    EXPECT_EQ(a->aux().colorTransform.kind, render::ColorTransform::kIdentity);
    EXPECT_EQ(b->aux().colorTransform.kind, render::ColorTransform::kIdentity);
}

TEST_F(ColorNativesTest, AClipOfTheVersionIndependentRealmAnswersOnlyItsOwnCode)
{
    load(8);
    PlayerSecurity& security = f.tree.player->security();
    SecurityContext* trusted = security.securityContexts().getSettingsHostContext();
    SecurityContext* remote = security.securityContexts().getContextForURL(UrlResolution("http://a.example/movie.qvx"), 8);
    ASSERT_TRUE(trusted && remote);
    ASSERT_TRUE(trusted->isVersionIndependentRealm());
    ASSERT_FALSE(remote->isVersionIndependentRealm());
    legacy::ScriptObject* self = object({{"target", clip(a)}});
    struct Case {
        const char* what;
        SecurityContext* clipContext;
        SecurityContext* running;
        bool answers;
    };
    const Case cases[] = {
        {"another context's code", trusted, remote, false},
        {"its own code", trusted, trusted, true},
        {"code of no context", trusted, nullptr, true},
        {"a clip of another realm", remote, trusted, true},
    };
    for (const Case& c : cases) {
        root->setMovieSecurityContext(c.clipContext, false);
        a->setColorTransform(render::ColorTransform());
        SecurityContextScope scope(security, c.running);
        color(self, 0, {number(0x00ff00)});
        EXPECT_EQ(terms(a).gAdd, c.answers ? 255 : 0) << c.what;
        EXPECT_EQ(color(self, 2).isUndefined(), !c.answers) << c.what;
    }
    root->setMovieSecurityContext(nullptr, false);
}

} // namespace
} // namespace coreplayer::test
