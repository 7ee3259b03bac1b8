#pragma once
// A writer movie in level 0 with the clip and drawing classes (900, 901)
// over its clips: "a" and "b", two 100-pixel boxes side by side at script
// depths -16383 and -16382 (timeline depths 1 and 2), and the box sprite
// exported as "box". Calls go to the handlers as the class table's
// functions call them; the tree is read back as a dump of its nodes.

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/display/clipnatives/ClipNatives.h"
#include "player/display/clipnatives/DrawingNatives.h"
#include "player/display/clipnatives/TV2Natives.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "tests/player/display/clipnatives/MemberConstructor.h"
#include "tests/player/display/legacyclip/ClipMovie.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace coreplayer::test {

constexpr uint16_t kBoxShape = 1;
constexpr uint16_t kBoxSprite = 11;
constexpr int32_t kBoxTwips = 2000;

inline qvx::QvxWriter boxesMovie(uint8_t version)
{
    qvx::QvxWriter w(version, {0, 8000, 0, 6000}, 12 << 8);
    w.defineShape(kBoxShape, 1, square(kBoxTwips));
    qvx::TagList box;
    box.placeObject(placeAt(1, kBoxShape)).showFrame();
    w.defineSprite(kBoxSprite, box);
    w.exportAssets({{kBoxSprite, "box"}});
    w.placeObject(placeAt(1, kBoxSprite, 0, "a")).placeObject(placeAt(2, kBoxSprite, kBoxTwips, "b"));
    w.showFrame();
    w.showFrame();
    w.end();
    return w;
}

struct ClipWorld {
    void load(uint8_t version)
    {
        root = f.load(boxesMovie(version));
        ASSERT_TRUE(root);
        advance(root);
        ASSERT_TRUE(root->displayNode());
        heap().setCaseSensitive(false);
        heap().setContentVersion(version);
        a = childNamed(root->displayNode(), "a");
        b = childNamed(root->displayNode(), "b");
        ASSERT_TRUE(a && b);
    }

    legacy::ScriptHeap& heap() { return f.tree.player->legacyHeap(); }
    legacy::ScriptAtom number(double v)
    {
        legacy::ScriptAtom atom;
        atom.setNumber(heap(), v);
        return atom;
    }
    legacy::ScriptAtom text(std::string_view s)
    {
        legacy::ScriptAtom atom;
        atom.setString(heap(), s);
        return atom;
    }
    legacy::ScriptAtom clip(SObject* node) { return clips.clipValue(node); }
    legacy::ScriptObject* object(std::initializer_list<std::pair<const char*, legacy::ScriptAtom>> members)
    {
        legacy::ScriptObject* o = heap().makeObject();
        for (const auto& [name, value] : members)
            o->setMemberByName(name, value);
        return o;
    }
    // The class method 'index' called on the clip of 'node'.
    legacy::ScriptAtom call(SObject* node, int32_t index, std::vector<legacy::ScriptAtom> args = {},
        legacy::NativeHandler* handler = nullptr)
    {
        legacy::ScriptAtom result;
        legacy::NativeCall c {heap(), clips.clipOf(node), index, args, result};
        (handler ? *handler : static_cast<legacy::NativeHandler&>(natives)).call(c);
        return result;
    }
    std::string str(const legacy::ScriptAtom& v) { return legacy::atomToCString(v, heap().rules()); }
    double num(legacy::ScriptObject* o, std::string_view member) { return legacy::atomToNumber(o->getMember(member), heap().rules()); }

    // One line a child: script depth, name, character id, x and y in pixels.
    std::string dump(SObject* parent)
    {
        std::string out;
        for (SObject* c = parent->firstChild(); c; c = c->nextSibling()) {
            out += std::to_string(c->depth() - TV2Natives::kDepthOffset) + " " + (c->name().empty() ? "-" : c->name()) +
                   " #" + std::to_string(c->character() ? c->character()->id : -1) + " " +
                   std::to_string(c->matrix().tx / 20) + "," + std::to_string(c->matrix().ty / 20) + "\n";
        }
        return out;
    }

    // _global.zolvo.geom.<name> as a constructor setting 'members'.
    void defineGeometryClass(const char* name, std::vector<std::string> members)
    {
        constructors.push_back(std::make_unique<MemberConstructor>(std::move(members)));
        legacy::ScriptObject* zolvo = heap().global()->getMember("zolvo").objectValue();
        if (!zolvo) {
            zolvo = heap().makeObject();
            heap().global()->setMemberByName("zolvo", legacy::ScriptAtom::object(zolvo));
        }
        legacy::ScriptObject* geom = zolvo->getMember("geom").objectValue();
        if (!geom) {
            geom = heap().makeObject();
            zolvo->setMemberByName("geom", legacy::ScriptAtom::object(geom));
        }
        legacy::ScriptObject* function = heap().makeObject();
        function->setNativeMethod(constructors.back().get(), 0);
        geom->setMemberByName(name, legacy::ScriptAtom::object(function));
    }

    explicit ClipWorld(int32_t playerVersion = 10) : f(playerVersion) { }
    ~ClipWorld()
    {
        for (BitmapDataImpl* bitmap : bitmaps)
            bitmap->release(nullptr);
    }

    RunnerFixture f;
    LegacyClips clips {*f.tree.player};
    ClipNatives natives {clips};
    DrawingNatives drawing {clips, natives};
    std::vector<std::unique_ptr<MemberConstructor>> constructors;
    // The references the test holds (a BitmapData object's payload holds none).
    std::vector<BitmapDataImpl*> bitmaps;
    ScriptPlayer* root = nullptr;
    SObject* a = nullptr;
    SObject* b = nullptr;
};

class ClipNativesFixture : public ::testing::Test, public ClipWorld { };

} // namespace coreplayer::test
