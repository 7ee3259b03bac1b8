// The reagent shelf on the lab's scene movie (a 640 × 1136 phone with the
// lab's artwork bound to the shelf's classes), with the lab's catalogue
// installed or a small one put in its place: the cells, tiles and dots
// where the screen fractions put them; the catalogue laid out by state and
// initial; the strip's drag, band and glide under replayed pointer input;
// the slide-in panel; and the shelf's and the items' timing on the manual
// clock (fades, delayed swaps, the dots' fade-out).

#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Delayer.h"
#include "scriptblocks/lab/classes/Div.h"
#include "scriptblocks/lab/classes/DotBar.h"
#include "scriptblocks/lab/classes/Letterph.h"
#include "scriptblocks/lab/classes/Library.h"
#include "scriptblocks/lab/classes/Loc.h"
#include "scriptblocks/lab/classes/Reagent.h"
#include "scriptblocks/lab/classes/ReagentName.h"
#include "scriptblocks/lab/classes/ScrollerContainer.h"
#include "scriptblocks/lab/classes/SlideInContainer.h"
#include "scriptblocks/lab/classes/Subscriptor.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/lab/classes/main.h"

#include "lab/model/support/LabScript.h"
#include "player/session/replay/InputScript.h"
#include "tools/labprobe/SceneRun.h"
#include "vm/builtins/primitives/MathClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/exec/helpers/ExecHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace lab::test {
namespace {

namespace ids = qorex::scriptblocks::lab;
using qorex::Atom;
using qorex::OxmObject;
using qorex::script::Env;

constexpr double kW = 640;
constexpr double kH = 1136;
// Positions read back from display objects are whole twips.
constexpr double kTwip = 0.05;

probe::SceneSession& session()
{
    static probe::SceneSession* shared = nullptr;
    if (!shared) {
        const char* movie = std::getenv("LAB_SCENE_MOVIE");
        const char* content = std::getenv("LAB_CONTENT");
        EXPECT_TRUE(movie && content) << "LAB_SCENE_MOVIE and LAB_CONTENT name the scene movie and the catalogue";
        shared = new probe::SceneSession(movie ? movie : "", content ? content : "", 0);
        EXPECT_EQ(shared->error(), "");
        EXPECT_TRUE(shared->tick(0));
    }
    return *shared;
}

// Calls and reads by the script's own names.
struct Lab {
    Env env;
    Atom n(double v) const { return qorex::script::toAtom(env, v); }
    Atom text(const char* s) const { return script::textAtom(env, s); }
    Atom get(Atom object, const char* name) const { return script::getNamed(env, object, name); }
    void set(OxmObject* object, const char* name, Atom value) const { script::setNamed(env, object->atom(), script::newText(env, name), value); }
    double num(Atom object, const char* name) const { return qorex::script::toNumber(env, get(object, name)); }
    double num(OxmObject* object, const char* name) const { return num(object->atom(), name); }
    bool flag(OxmObject* object, const char* name) const { return qorex::script::toBoolean(env, get(object->atom(), name)); }
    std::string str(Atom object, const char* name) const { return script::utf8(qorex::script::toString(env, get(object, name))); }
    Atom call(Atom object, const char* name, qorex::script::Args args = {}) const
    {
        return qorex::script::callFunction(env, get(object, name), object, args);
    }
    Atom call(OxmObject* object, const char* name, qorex::script::Args args = {}) const { return call(object->atom(), name, args); }
    OxmObject* make(uint32_t className, qorex::script::Args args = {}) const
    {
        return qorex::atomPointer<OxmObject>(qorex::script::construct(env, script::blockClass(env, className)->atom(), args));
    }
    qorex::ClassClosure* main() const { return script::blockClass(env, ids::classes::main::names::self); }
    OxmObject* stage() const { return session().stage(); }
    void seed(uint32_t value) const
    {
        static_cast<qorex::MathClass*>(env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Math))->randomState().seed = value;
    }
    double random() const { return static_cast<qorex::MathClass*>(env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Math))->random(); }
};

// 'body' as the lab's code; the test fails on an escaping error.
void lab(const std::function<void(Lab&)>& body)
{
    const std::string raised = session().run([&](Env env) {
        Lab l {env};
        body(l);
    });
    ASSERT_EQ(raised, "");
}

OxmObject* g_updated = nullptr;   // the shelf whose update each frame runs (see advanceTo)

// The stage back to the movie's root alone, the screen metrics on it, the simulation running.
void freshStage()
{
    lab([](Lab& l) {
        OxmObject* stage = l.stage();
        for (double n = l.num(stage, "numChildren"); n > 1; --n)
            l.call(stage, "removeChildAt", {l.n(n - 1)});
        ids::WindowBodies::static_init(l.env, script::blockClass(l.env, ids::classes::Window::names::self), stage);
        ids::mainStaticSlots::set_Running(l.main(), true);
        ids::mainStaticSlots::set_ReagentLibrary(l.main(), qorex::kNullObjectAtom);
        l.seed(20261230);
    });
    g_updated = nullptr;
}

// A new shelf built from the installed catalogue, on the stage and in the
// registry; with 'spread' its items are left to the updates after.
OxmObject* newShelf(bool spread = false)
{
    OxmObject* library = nullptr;
    lab([&](Lab& l) {
        library = l.make(ids::classes::Library::names::self);
        ids::mainStaticSlots::set_ReagentLibrary(l.main(), library->atom());
        l.call(l.stage(), "addChild", {library->atom()});
        l.call(library, "init", {qorex::script::toAtom(l.env, spread)});
    });
    return library;
}

// A chemical of a small catalogue: its state word, code, and whether it is on the shelf.
struct Entry {
    const char* type;
    std::string code;
    int available = 1;
};

// 'body' with the catalogue replaced by 'entries' (in that order), restored afterwards.
void withCatalogue(const std::vector<Entry>& entries, const std::function<void()>& body)
{
    Atom keptList = 0, keptPool = 0;
    lab([&](Lab& l) {
        qorex::ClassClosure* db = script::blockClass(l.env, ids::classes::Database::names::self);
        keptList = qorex::atomOrNull(ids::DatabaseStaticSlots::get_ChemList(db));
        keptPool = qorex::atomOrNull(ids::DatabaseStaticSlots::get_ChemPool(db));
        Atom list = qorex::script::newArray(l.env);
        Atom pool = qorex::script::construct(l.env, l.env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Dictionary)->atom());
        for (size_t i = 0; i < entries.size(); ++i) {
            const Entry& s = entries[i];
            const std::string key = "K" + std::to_string(i);
            Atom chem = l.make(ids::classes::Chem::names::self,
                               {l.text(s.type), l.n(1), l.n(s.available), l.text(s.code.c_str()), l.text(s.code.c_str()), l.text(s.code.c_str()),
                                l.n(1), l.n(1), l.n(0.001), l.n(18), l.n(0), l.n(0), l.n(100), l.n(4.2)})->atom();
            script::push(l.env, list, l.text(key.c_str()));
            script::setIndexed(l.env, pool, l.text(key.c_str()), chem);
        }
        ids::DatabaseStaticSlots::set_ChemList(db, qorex::atomPointer<OxmObject>(list));
        ids::DatabaseStaticSlots::set_ChemPool(db, qorex::atomPointer<OxmObject>(pool));
    });
    body();
    lab([&](Lab& l) {
        qorex::ClassClosure* db = script::blockClass(l.env, ids::classes::Database::names::self);
        ids::DatabaseStaticSlots::set_ChemList(db, qorex::atomPointer<OxmObject>(keptList));
        ids::DatabaseStaticSlots::set_ChemPool(db, qorex::atomPointer<OxmObject>(keptPool));
    });
}

// Frames of the player from the session's clock on, the document's share
// (Library.update) after each when a shelf is given.
// The clock of a test: frames every 1000/30 ms, each followed by the
// document's share (Library.update) when a shelf is being updated, and the
// player's timers run at every step in between.
constexpr double kFrameMs = 1000.0 / 30;
int g_frame = 1;
double g_nextFrameMs = -1;

void advanceTo(double ms)
{
    if (g_nextFrameMs < 0)
        g_nextFrameMs = session().nowMs() + kFrameMs;
    while (g_nextFrameMs <= ms) {
        ASSERT_EQ(session().runTimers(g_nextFrameMs), "");
        ASSERT_TRUE(session().tick(g_frame++));
        if (g_updated)
            lab([&](Lab& l) { l.call(g_updated, "update"); });
        g_nextFrameMs += kFrameMs;
    }
    ASSERT_EQ(session().runTimers(ms), "");
}

void frames(int count, OxmObject* library = nullptr)
{
    g_updated = library;
    for (int i = 0; i < count; ++i)
        advanceTo(std::max(g_nextFrameMs, session().nowMs() + kFrameMs));
}

// The shelf's strip laid out as "p<page>c<cell>:<code>" for items (with
// their count when it differs from the cell) and "p<page>c<cell>:[L]" for
// tiles, in shelf order: items first, then tiles.
std::string layout(OxmObject* library)
{
    std::ostringstream out;
    lab([&](Lab& l) {
        auto cellOf = [&](Atom o, double dy) {
            const double x = l.num(o, "x"), y = l.num(o, "y");
            const double page = std::floor(x / kW);
            const double column = std::round((x - page * kW) / (kW / 4)) - 1;
            const double row = std::round((y + dy - kH * 0.155) / (kH * 0.115));
            return std::pair<int, int>(int(page), int(row * 3 + column));
        };
        Atom items = l.get(library->atom(), "reagents");
        for (uint32_t i = 0; i < script::arrayLength(l.env, items); ++i) {
            Atom item = script::getIndexed(l.env, items, i);
            auto [page, cell] = cellOf(item, 0);
            out << "p" << page << "c" << cell << ":" << l.str(l.get(item, "chem"), "CName");
            if (l.num(item, "count") != cell)
                out << "#" << l.num(item, "count");
            out << " ";
        }
        Atom tiles = l.get(library->atom(), "lps");
        for (uint32_t i = 0; i < script::arrayLength(l.env, tiles); ++i) {
            Atom tile = script::getIndexed(l.env, tiles, i);
            auto [page, cell] = cellOf(tile, kH * 0.02);
            out << "p" << page << "c" << cell << ":[" << l.str(l.get(tile, "txtLetter"), "text") << "] ";
        }
        out << "pages=" << l.num(library, "pageNumber");
    });
    return out.str();
}

std::vector<Entry> many(const char* type, int count, const char* prefix)
{
    std::vector<Entry> out;
    for (int i = 0; i < count; ++i)
        out.push_back({type, std::string(prefix) + std::to_string(i)});
    return out;
}

std::vector<Entry> operator+(std::vector<Entry> a, const std::vector<Entry>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Shelf, CellsTilesAndDotsStandWhereTheScreenFractionsPutThem)
{
    freshStage();
    OxmObject* library = newShelf();
    lab([&](Lab& l) {
        Atom items = l.get(library->atom(), "reagents");
        ASSERT_GT(script::arrayLength(l.env, items), 20u);
        const struct {
            uint32_t index;
            double x, y;
        } cells[] = {{0, 160, 176.08}, {5, 480, 306.72}, {20, 480, 959.92}};
        for (const auto& c : cells) {
            SCOPED_TRACE(c.index);
            Atom item = script::getIndexed(l.env, items, c.index);
            EXPECT_NEAR(l.num(item, "x"), c.x, kTwip);
            EXPECT_NEAR(l.num(item, "y"), c.y, kTwip);
            EXPECT_EQ(l.num(item, "count"), double(c.index));
        }
        // The first tile opens the first solid page, in its cell 0.
        Atom tile = script::getIndexed(l.env, l.get(library->atom(), "lps"), 0u);
        const double liquids = script::arrayLength(l.env, l.call(script::blockClass(l.env, ids::classes::Database::names::self)->atom(), "Get", {l.text("Liquid")}));
        EXPECT_NEAR(l.num(tile, "x"), 160 + std::ceil(liquids / 21) * kW, kTwip);
        EXPECT_NEAR(l.num(tile, "y"), 153.36, kTwip);
        EXPECT_NEAR(l.num(tile, "width"), kW * 0.08, kTwip);
        Atom dots = l.get(library->atom(), "dotBar");
        EXPECT_NEAR(l.num(dots, "x"), 320, kTwip);
        EXPECT_NEAR(l.num(dots, "y"), 1067.84, kTwip);
        // Closed after its set-up: hidden, backdrop and dots transparent, the strip on page 0 with every page counted.
        EXPECT_FALSE(l.flag(library, "visible"));
        EXPECT_EQ(l.num(l.get(library->atom(), "contentMask"), "alpha"), 0);
        OxmObject* strip = ids::LibrarySlots::get_reagentPlace(library);
        EXPECT_EQ(double(ids::ScrollerContainerSlots::get_pageTotal(strip)), l.num(library, "pageNumber"));
        EXPECT_NEAR(l.num(l.get(library->atom(), "contentMask"), "width"), kW, kTwip);
        // The item's nested clips show their first frame as soon as it is
        // made off the display list: the picture holds its shape clip.
        EXPECT_GE(l.num(l.get(script::getIndexed(l.env, items, 0u), "que0"), "numChildren"), 1);
        // The labels are the artwork's text fields, there as soon as the item
        // is made, centred, W(3) high, starting with the formula.
        Atom field = l.get(l.get(script::getIndexed(l.env, items, 0u), "txt"), "txtName");
        EXPECT_EQ(l.str(field, "text"), "H\u2082O");
        EXPECT_EQ(l.str(field, "autoSize"), "center");
        // The format keeps a whole pixel size: W(3) = 19.2 gives 19.
        EXPECT_EQ(l.num(l.get(field, "defaultTextFormat"), "size"), 19);
    });
}

TEST(Shelf, ItemPicturesShrinkWithDensityWithinBounds)
{
    freshStage();
    OxmObject* library = newShelf();
    // Two metals (their pictures keep the size they are given): gold, 19.3
    // g/cm³, and sodium, 0.968. At init: H(4.4) × 0.7 ÷ density; at every
    // opening 2.3 times that, kept between H(2.2) and H(3.3).
    const struct {
        const char* code;
        double init, open;
    } cases[] = {{"Au", kH * 0.044 * 0.7 / 19.3, kH * 0.022}, {"Na", kH * 0.044 * 0.7 / 0.968, kH * 0.033}};
    std::map<std::string, OxmObject*> byCode;
    lab([&](Lab& l) {
        Atom items = l.get(library->atom(), "reagents");
        for (uint32_t i = 0; i < script::arrayLength(l.env, items); ++i) {
            Atom item = script::getIndexed(l.env, items, i);
            byCode[l.str(l.get(item, "chem"), "CName")] = qorex::atomPointer<OxmObject>(item);
        }
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(byCode.count(c.code));
        lab([&](Lab& l) {
            Atom picture = l.get(byCode[c.code]->atom(), "que0");
            EXPECT_NEAR(l.num(picture, "maxSize"), c.init, 1e-9);
            EXPECT_NEAR(l.num(l.get(picture, "ImageColor"), "height"), c.init, kTwip);
            const double rotation = l.num(picture, "Rotation");
            l.call(byCode[c.code], "Open", {l.n(NAN)});
            EXPECT_NEAR(l.num(picture, "maxSize"), c.open, 1e-9);
            EXPECT_NE(l.num(picture, "Rotation"), rotation) << "every opening turns the picture anew";
        });
    }
}

TEST(Shelf, CatalogueIsLaidOutByStateAndInitial)
{
    const struct {
        const char* name;
        std::vector<Entry> catalogue;
        std::string want;
    } cases[] = {
        {"22 liquids take two pages, the solids start on the third", many("Liquid", 22, "L") + std::vector<Entry> {{"Solid", "Fe"}},
         "", },
        {"a tile before each new initial; the counts skip the tiles's cells",
         {{"Solid", "Al"}, {"Solid", "Au"}, {"Solid", "C"}, {"Solid", "Ca"}},
         "p0c1:Al p0c2:Au p0c4:C p0c5:Ca p0c0:[A] p0c3:[C] pages=1"},
        {"no liquids: the solids on page 0, then the gases on a page of their own",
         {{"Gas", "O2"}, {"Solid", "Zn"}},
         "p0c1:Zn p1c0:O2 p0c0:[Z] pages=2"},
        {"no solids: no solid page and no tile",
         {{"Liquid", "H2O"}, {"Gas", "H2"}, {"Gas", "N2"}},
         "p0c0:H2O p1c0:H2 p1c1:N2 pages=2"},
        {"an empty catalogue has no page", {}, "pages=0"},
        {"an empty code first gives no tile; a letter met again gets a second tile; off-shelf chemicals are left out",
         {{"Solid", ""}, {"Solid", "Ag"}, {"Solid", "Ba", 0}, {"Solid", "Cu"}, {"Solid", "Al"}},
         "p0c0: p0c2:Ag p0c4:Cu p0c6:Al p0c1:[A] p0c3:[C] p0c5:[A] pages=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshStage();
        withCatalogue(c.catalogue, [&] {
            OxmObject* library = newShelf();
            const std::string got = layout(library);
            if (c.want.empty()) {
                // 22 liquids: the 22nd in cell 0 of page 1 at x = 800; the solid page is page 2.
                EXPECT_NE(got.find("p1c0:L21 "), std::string::npos) << got;
                EXPECT_NE(got.find("p2c1:Fe p2c0:[F] pages=3"), std::string::npos) << got;
                lab([&](Lab& l) {
                    EXPECT_NEAR(l.num(script::getIndexed(l.env, l.get(library->atom(), "reagents"), 21u), "x"), 800, kTwip);
                });
            } else {
                EXPECT_EQ(got, c.want);
            }
        });
    }
}

// The shelf's items and tiles: their counts, each item's code, place and
// picture (frame, rotation, size), each tile's letter and place, in shelf
// order.
std::string pictures(OxmObject* library)
{
    std::ostringstream out;
    out.precision(17);
    lab([&](Lab& l) {
        Atom items = l.get(library->atom(), "reagents");
        Atom tiles = l.get(library->atom(), "lps");
        out << script::arrayLength(l.env, items) << " items, " << script::arrayLength(l.env, tiles) << " tiles:";
        for (uint32_t i = 0; i < script::arrayLength(l.env, items); ++i) {
            Atom item = script::getIndexed(l.env, items, i);
            Atom picture = l.get(item, "que0");
            out << " " << l.str(l.get(item, "chem"), "CName") << "@" << l.num(item, "x") << "," << l.num(item, "y") << "#"
                << l.num(l.get(picture, "ImageColor"), "currentFrame") << "/" << l.num(picture, "Rotation") << "/" << l.num(picture, "maxSize");
        }
        for (uint32_t i = 0; i < script::arrayLength(l.env, tiles); ++i) {
            Atom tile = script::getIndexed(l.env, tiles, i);
            out << " [" << l.str(l.get(tile, "txtLetter"), "text") << "]@" << l.num(tile, "x") << "," << l.num(tile, "y");
        }
    });
    return out.str();
}

double itemCount(OxmObject* library)
{
    double n = 0;
    lab([&](Lab& l) { n = script::arrayLength(l.env, l.get(library->atom(), "reagents")); });
    return n;
}

// A shelf whose build is spread over its updates takes every random draw
// of its pictures when it is set up, so it ends as the shelf built at once
// from the same seed, whatever else draws in between, and the draws after
// the set-up are those after the whole build; what reads the items (here
// an opening) finishes the build first.
TEST(Shelf, ABuildSpreadOverUpdatesEndsAsTheBuildAtOnce)
{
    freshStage();
    OxmObject* atOnce = newShelf();
    const std::string whole = pictures(atOnce);
    double next = 0;
    lab([&](Lab& l) { next = l.random(); });

    freshStage();
    OxmObject* spread = newShelf(true);
    lab([&](Lab& l) {
        EXPECT_EQ(l.random(), next) << "the set-up draws what the whole build draws";
        EXPECT_EQ(l.num(spread, "pageNumber"), l.num(atOnce, "pageNumber"));
    });
    EXPECT_EQ(itemCount(spread), 0) << "nothing is built at the set-up";
    int updates = 0;
    for (double built = 0; built < itemCount(atOnce) && updates < 100; ++updates) {
        lab([&](Lab& l) { l.random(); });
        frames(1, spread);
        EXPECT_GT(itemCount(spread), built) << "every update builds some";
        built = itemCount(spread);
    }
    EXPECT_GT(updates, 2);
    EXPECT_EQ(pictures(spread), whole);

    freshStage();
    OxmObject* opened = newShelf(true);
    frames(1, opened);
    ASSERT_LT(itemCount(opened), itemCount(atOnce));
    lab([&](Lab& l) { l.call(opened, "Open", {qorex::kTrueAtom}); });
    EXPECT_EQ(itemCount(opened), itemCount(atOnce)) << "opening finishes the build";
    lab([&](Lab& l) { EXPECT_TRUE(l.flag(opened, "visible")); });
}

// The log's own push method (in the builtin namespace), bound to the log:
// a listener that keeps every event it is given.
Atom pushInto(Env env, Atom log)
{
    qorex::OxmCore* core = env.core();
    qorex::Namespace* builtin = core->namespaces().internNamespace(core->namespaces().newNamespaceForURI(
        core->strings().internConstantString("http://qorex.dev/2026/TV3"), qorex::NamespaceKind::Public));
    qorex::Multiname push(builtin, core->strings().internConstantString("push"));
    qorex::Toplevel* toplevel = env.toplevel();
    return toplevel->getProperty(log, push, qorex::ExecHelpers::vtableOf(toplevel, log));
}

// The strip of a test: a ScrollerContainer of 'pages' screens filled by
// one transparent rectangle, so that a press anywhere on the screen is on
// it, on page 0, with a log of its two events (an Array's push as listener).
struct Strip {
    OxmObject* strip = nullptr;
    OxmObject* log = nullptr;
};

Strip newStrip(double pages, double width = -1)
{
    Strip s;
    lab([&](Lab& l) {
        s.strip = l.make(ids::classes::ScrollerContainer::names::self);
        const double w = width < 0 ? kW * pages : width;
        l.call(s.strip, "setDiv", {l.n(kH), l.n(w)});
        Atom g = l.get(s.strip->atom(), "graphics");
        l.call(g, "beginFill", {l.n(0), l.n(0)});
        l.call(g, "drawRect", {l.n(-kW * 10), l.n(0), l.n(kW * 20 + w), l.n(kH)});
        l.call(g, "endFill");
        l.call(l.stage(), "addChild", {s.strip->atom()});
        l.call(s.strip, "init");
        l.call(s.strip, "setPage", {l.n(pages)});
        Atom log = qorex::script::newArray(l.env);
        s.log = qorex::atomPointer<OxmObject>(log);
        Atom push = pushInto(l.env, log);
        for (const char* type : {"SCROLLSTART", "SCROLLEND"})
            l.call(s.strip, "addEventListener", {l.text(type), push});
    });
    return s;
}

// The events the strip sent since the last call, by type.
std::string events(const Strip& s)
{
    std::string out;
    lab([&](Lab& l) {
        Atom log = s.log->atom();
        for (uint32_t i = 0; i < script::arrayLength(l.env, log); ++i)
            out += (out.empty() ? "" : " ") + l.str(script::getIndexed(l.env, log, i), "type");
        l.call(log, "splice", {l.n(0)});
    });
    return out;
}

void pointer(int code, double x, double y)
{
    coreplayer::InputLine line;
    line.timeMs = int64_t(std::ceil(session().nowMs()));
    line.word = "mouse";
    line.args = {std::to_string(code), std::to_string(int(x)), std::to_string(int(y))};
    ASSERT_EQ(session().replay(line), "");
}

double stripX(const Strip& s)
{
    double x = 0;
    lab([&](Lab& l) { x = l.num(s.strip, "x"); });
    return x;
}

TEST(Pointer, DisplayObjectsAnswerThePointerInTheirOwnSpace)
{
    freshStage();
    OxmObject* sprite = nullptr;
    lab([&](Lab& l) {
        sprite = l.make(qorex::scriptblocks::lab::classes::Div::names::self);
        l.call(l.stage(), "addChild", {sprite->atom()});
        l.call(sprite, "setDiv", {l.n(10), l.n(10)});
        l.set(sprite, "x", l.n(100));
        l.set(sprite, "scaleX", l.n(2));
    });
    pointer(1, 300, 500);
    lab([&](Lab& l) {
        EXPECT_EQ(l.num(l.stage(), "mouseX"), 300);
        EXPECT_EQ(l.num(l.stage(), "mouseY"), 500);
        EXPECT_EQ(l.num(sprite, "mouseX"), 100) << "(300 − 100) ÷ 2";
        EXPECT_EQ(l.num(sprite, "mouseY"), 500);
    });
    pointer(1, 20, 40);
    lab([&](Lab& l) { EXPECT_EQ(l.num(sprite, "mouseX"), -40); });
}

TEST(Strip, ThresholdBandAndSpringBack)
{
    freshStage();
    Strip s = newStrip(3);
    // 20 px do not start a drag; 21 px do, from there, with no jump.
    pointer(3, 300, 500);
    frames(1);
    pointer(1, 280, 500);
    frames(2);
    EXPECT_EQ(events(s), "");
    EXPECT_EQ(stripX(s), 0);
    pointer(1, 279, 500);
    frames(1);
    EXPECT_EQ(events(s), "SCROLLSTART");
    frames(1);
    EXPECT_EQ(stripX(s), 0) << "the drag takes the finger from where it crossed the threshold";
    pointer(1, 259, 500);
    frames(1);
    EXPECT_NEAR(stripX(s), -20, kTwip);
    pointer(4, 259, 500);
    frames(30);
    EXPECT_EQ(events(s), "SCROLLEND");
    EXPECT_EQ(stripX(s), 0) << "20 px of a 640 px page glide back to it";

    // 90 px to the right of the first page: 30 px of band, then the spring
    // and a 0.3 s glide back, ending with SCROLLEND.
    pointer(3, 100, 500);
    frames(1);
    pointer(1, 121, 500);
    frames(1);
    pointer(1, 211, 500);
    frames(2);
    EXPECT_EQ(events(s), "SCROLLSTART");
    EXPECT_NEAR(stripX(s), 30, kTwip);
    pointer(4, 211, 500);
    frames(30);
    EXPECT_EQ(events(s), "SCROLLEND");
    EXPECT_EQ(stripX(s), 0);
    lab([&](Lab& l) { EXPECT_FALSE(l.flag(s.strip, "moving")); });
}

TEST(Strip, ReleasesSnapToAPageAtMostOneAway)
{
    const struct {
        const char* name;
        double drag;         // finger travel before the release frame, px (negative: to the left)
        double lastStep;     // finger travel in the last frame before the release
        double page;         // where the strip settles
    } cases[] = {
        {"0.4 of a page without speed glides back", -256, 0, 0},
        {"0.6 of a page without speed glides on", -384, 0, 1},
        {"a flick of 40 px in its last frame projects 512 px: one page on", -60, -40, 1},
        {"a flick that would carry five pages moves one", -60, -200, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshStage();
        Strip s = newStrip(8);
        double x = 600;
        pointer(3, x, 500);
        frames(1);
        x -= 21;
        pointer(1, x, 500);
        frames(1);
        x += c.drag - c.lastStep;
        pointer(1, x, 500);
        frames(2);
        x += c.lastStep;
        pointer(1, x, 500);
        frames(1);
        pointer(4, x, 500);
        frames(40);
        EXPECT_EQ(events(s), "SCROLLSTART SCROLLEND");
        EXPECT_NEAR(stripX(s), -c.page * kW, kTwip);
        lab([&](Lab& l) {
            EXPECT_EQ(l.num(s.strip, "page"), c.page);
            EXPECT_FALSE(l.flag(s.strip, "moving"));
        });
    }
}

TEST(Strip, TapsPagesAndNarrowContent)
{
    freshStage();
    Strip s = newStrip(5);
    // setPage puts x at the page and calls no hook (page keeps the given value).
    lab([&](Lab& l) {
        l.call(s.strip, "setPage", {l.n(5), l.n(2)});
        EXPECT_EQ(l.num(s.strip, "x"), -2 * kW);
        EXPECT_EQ(l.num(s.strip, "page"), 2);
        l.call(s.strip, "setPage", {l.n(5), l.n(0)});
    });
    // A tap on a resting strip: no event, not moving afterwards.
    pointer(3, 300, 500);
    pointer(4, 300, 500);
    frames(3);
    EXPECT_EQ(events(s), "");
    lab([&](Lab& l) { EXPECT_FALSE(l.flag(s.strip, "moving")); });
    // A press during a glide stops it: no SCROLLEND, and the next frame drags at once.
    pointer(3, 300, 500);
    frames(1);
    pointer(1, 100, 500);
    frames(1);
    pointer(1, 80, 500);
    frames(1);
    pointer(4, 80, 500);
    frames(2);
    EXPECT_EQ(events(s), "SCROLLSTART");
    pointer(3, 80, 500);
    frames(1);
    EXPECT_EQ(events(s), "SCROLLSTART");
    lab([&](Lab& l) { EXPECT_TRUE(l.flag(s.strip, "moving")); });
    pointer(4, 80, 500);
    frames(40);
    EXPECT_EQ(events(s), "SCROLLEND");

    // Content narrower than the screen cannot scroll: any drag springs back to 0.
    freshStage();
    Strip narrow = newStrip(1, 300);
    lab([&](Lab& l) { EXPECT_EQ(ids::ScrollerContainerSlots::get_leftBound(narrow.strip), ids::ScrollerContainerSlots::get_rightBound(narrow.strip)); });
    pointer(3, 300, 500);
    frames(1);
    pointer(1, 200, 500);
    frames(1);
    pointer(1, 100, 500);
    frames(1);
    EXPECT_LT(stripX(narrow), 0);
    pointer(4, 100, 500);
    frames(40);
    EXPECT_EQ(stripX(narrow), 0);
}

TEST(SlideIn, RightPanelOpensOnlyPastItsOpenPosition)
{
    freshStage();
    OxmObject* panel = nullptr;
    lab([&](Lab& l) {
        panel = l.make(ids::classes::SlideInContainer::names::self);
        l.call(panel, "setDiv", {l.n(300), l.n(200)});
        l.call(l.stage(), "addChild", {panel->atom()});
        l.call(panel, "init", {l.text("RIGHT")});
        EXPECT_EQ(l.num(panel, "x"), 840);
    });
    auto x = [&] {
        double v = 0;
        lab([&](Lab& l) { v = l.num(panel, "x"); });
        return v;
    };
    // 250 px to the left: 590 before the band, 640 − 50 × 0.04 = 638; the release opens it.
    pointer(3, 630, 100);
    frames(1);
    pointer(1, 380, 100);
    frames(1);
    EXPECT_NEAR(x(), 638, kTwip);
    pointer(4, 380, 100);
    frames(10);
    EXPECT_NEAR(x(), 640, kTwip);
    // A tap on the open panel's hit area closes it.
    pointer(3, 630, 100);
    pointer(4, 630, 100);
    frames(10);
    EXPECT_NEAR(x(), 840, kTwip);
    // 150 px only (to 690): back out.
    pointer(3, 630, 100);
    frames(1);
    pointer(1, 480, 100);
    frames(1);
    EXPECT_NEAR(x(), 690, kTwip);
    pointer(4, 480, 100);
    frames(10);
    EXPECT_NEAR(x(), 840, kTwip);
}

TEST(DotBar, DotsAreCentredAndTheSoundMarksAChange)
{
    freshStage();
    lab([](Lab& l) {
        OxmObject* bar = l.make(ids::classes::DotBar::names::self);
        l.call(l.stage(), "addChild", {bar->atom()});
        l.call(bar, "updatePosition", {l.n(3), l.n(0)});
        // Dots of radius H(0.2) at −32, 0 and 32, with their 1 px (transparent) outline.
        Atom bounds = l.call(bar, "getBounds", {bar->atom()});
        const double r = kH * 0.002 + 0.5;
        EXPECT_NEAR(l.num(bounds, "x"), -32 - r, kTwip);
        EXPECT_NEAR(l.num(bounds, "width"), 64 + 2 * r, 2 * kTwip);
        EXPECT_EQ(l.num(bar, "which"), 0);
        l.call(bar, "updatePosition", {l.n(3), l.n(1)});
        EXPECT_EQ(l.num(bar, "which"), 1);
        l.call(bar, "updatePosition", {l.n(0), l.n(1)});
        EXPECT_EQ(l.num(l.call(bar, "getBounds", {bar->atom()}), "width"), 0) << "no pages, no dots";
    });
}

// ---- Timing on the manual clock ----

// The shelf of 'catalogue' (or of the installed one), opened on 'page'.
OxmObject* openShelf(double page)
{
    OxmObject* library = newShelf();
    lab([&](Lab& l) {
        if (page > 0)
            l.call(ids::LibrarySlots::get_reagentPlace(library), "setPage", {l.n(l.num(library, "pageNumber")), l.n(page)});
        l.call(library, "Open", {qorex::kTrueAtom});
    });
    return library;
}

TEST(ShelfTiming, OpeningAndClosingIgnorePressesDuringTheirFades)
{
    freshStage();
    OxmObject* library = openShelf(0);
    auto state = [&] {
        std::string s;
        lab([&](Lab& l) {
            s = std::string(l.flag(library, "isOpen") ? "open" : "closed") + (ids::mainStaticSlots::get_Running(l.main()) ? " running" : " still")
                + (l.flag(library, "visible") ? " shown" : " hidden");
        });
        return s;
    };
    EXPECT_EQ(state(), "open still shown");
    // 0.3 s in: the backdrop is still fading in; a second press does nothing.
    frames(9, library);
    lab([&](Lab& l) {
        EXPECT_LT(l.num(l.get(library->atom(), "contentMask"), "alpha"), 1);
        l.call(library, "Open", {qorex::kFalseAtom});
    });
    EXPECT_EQ(state(), "open still shown");
    frames(3, library);
    const int channels = session().soundChannels();
    lab([&](Lab& l) {
        EXPECT_EQ(l.num(l.get(library->atom(), "contentMask"), "alpha"), 1);
        l.call(library, "Open", {qorex::kFalseAtom});
    });
    EXPECT_EQ(state(), "closed running shown");
    EXPECT_EQ(session().soundChannels(), channels + 1) << "the user's closing plays its sound";
    // During the 0.4 s fade-out an opening is ignored; at its end the shelf hides.
    frames(6, library);
    lab([&](Lab& l) { l.call(library, "Open", {qorex::kTrueAtom}); });
    EXPECT_EQ(state(), "closed running shown");
    frames(8, library);
    EXPECT_EQ(state(), "closed running hidden");
    lab([&](Lab& l) { l.call(library, "Open", {qorex::kTrueAtom}); });
    EXPECT_EQ(state(), "open still shown");
}

// The first ms from 'from' on (1 ms steps, timers only) at which 'changed' turns true; -1 within 'limit' ms.
double firstMs(double from, double limit, const std::function<bool(Lab&)>& changed)
{
    for (double t = from; t <= from + limit; t += 1) {
        advanceTo(t);
        bool now = false;
        lab([&](Lab& l) { now = changed(l); });
        if (now)
            return std::round(t - from);
    }
    return -1;
}

double alphaOf(OxmObject* object)
{
    double a = 0;
    lab([&](Lab& l) { a = l.num(object, "alpha"); });
    return a;
}

TEST(ShelfTiming, DotsStayAFullSecondAndAFifthThenFade)
{
    freshStage();
    OxmObject* library = openShelf(0);
    OxmObject* dots = nullptr;
    lab([&](Lab& l) { dots = qorex::atomPointer<OxmObject>(l.get(library->atom(), "dotBar")); });
    // The first frame finds the strip at rest and the dots fading in: the fade-out is scheduled then.
    frames(1, library);
    const double scheduled = session().nowMs();
    const double fired = firstMs(scheduled, 1300, [&](Lab& l) { return ids::LibrarySlots::get_tween1(library) != nullptr; });
    EXPECT_EQ(fired, 1200);
    const double start = scheduled + fired;

    // Frames from there on: the dots go from half opacity to 0 in 0.2 s.
    EXPECT_EQ(alphaOf(dots), 0.5);
    std::vector<std::pair<double, double>> seen;
    for (int i = 0; i < 10; ++i) {
        frames(1, library);
        seen.push_back({session().nowMs() - start, alphaOf(dots)});
    }
    for (auto [ms, alpha] : seen) {
        SCOPED_TRACE(ms);

        if (ms < 200)
            EXPECT_GT(alpha, 0);
        else
            EXPECT_EQ(alpha, 0);
    }
    EXPECT_LT(seen.front().first, 200);
    // A drag brings them back at half opacity at once.
    pointer(3, 300, 500);
    frames(1, library);
    pointer(1, 200, 500);
    frames(2, library);
    EXPECT_EQ(alphaOf(dots), 0.5);
    pointer(4, 200, 500);
    frames(20, library);
}

TEST(ShelfTiming, SwapRipplesFromTheLastCellOfThePageInView)
{
    freshStage();
    withCatalogue(many("Liquid", 26, "L"), [&] {
        OxmObject* library = openShelf(1);
        frames(1, library);
        std::vector<OxmObject*> items;
        const int before = session().soundChannels();
        lab([&](Lab& l) {
            EXPECT_EQ(l.num(library, "page"), 1);
            Atom list = l.get(library->atom(), "reagents");
            for (uint32_t i = 0; i < script::arrayLength(l.env, list); ++i)
                items.push_back(qorex::atomPointer<OxmObject>(script::getIndexed(l.env, list, i)));
            l.call(library, "swapName");
            // The other page's items swap at once.
            for (uint32_t i = 0; i < 21; ++i)
                EXPECT_EQ(ids::ReagentSlots::get_swapK(items[i]), 0) << i;
            for (uint32_t i = 21; i < 26; ++i)
                EXPECT_EQ(ids::ReagentSlots::get_swapK(items[i]), 1) << i;
            EXPECT_TRUE(l.flag(library, "showName"));
        });
        EXPECT_EQ(session().soundChannels(), before) << "the swaps at once are silent";
        const double from = session().nowMs();
        std::map<int, double> swapped;
        // Each delayed swap starts one sound, the swap sound, in the millisecond it swaps.
        std::vector<int> sounds;
        for (double t = from; t <= from + 700 && swapped.size() < 5; t += 1) {
            const int channels = session().soundChannels();
            advanceTo(t);
            int now = 0;
            for (int i = 21; i < 26; ++i) {
                if (!swapped.count(i) && ids::ReagentSlots::get_swapK(items[size_t(i)]) == 0) {
                    swapped[i] = std::round(t - from);
                    ++now;
                }
            }
            if (now)
                sounds.push_back(session().soundChannels() - channels);
        }
        EXPECT_EQ(swapped, (std::map<int, double> {{21, 630}, {22, 600}, {23, 570}, {24, 540}, {25, 510}}));
        EXPECT_EQ(sounds, (std::vector<int> {1, 1, 1, 1, 1}));
        frames(10, library);
        lab([&](Lab& l) {
            l.call(library, "swapName");
            EXPECT_FALSE(l.flag(library, "showName"));
        });
    });
}

// The ms after which each of 'items' starts its next fade (its tween1
// replaced), stepping the timers 1 ms at a time up to 'limit' ms.
std::vector<double> fadeDelays(const std::vector<OxmObject*>& items, double limit)
{
    std::vector<OxmObject*> before;
    for (OxmObject* item : items)
        before.push_back(ids::ReagentSlots::get_tween1(item));
    std::vector<double> at(items.size(), -1);
    const double from = session().nowMs();
    for (double t = from; t <= from + limit; t += 1) {
        advanceTo(t);
        for (size_t i = 0; i < items.size(); ++i)
            if (at[i] < 0 && ids::ReagentSlots::get_tween1(items[i]) != before[i])
                at[i] = std::round(t - from);
    }
    return at;
}

// A delay shorter than a frame (33.3 ms at 30 fps) runs on the player's
// 60 Hz timer slots, which keep such a timer's rate rather than its phase:
// its first call comes within a frame of its start, not at its exact ms.
void expectFastDelay(double got)
{
    EXPECT_GE(got, 0);
    EXPECT_LE(got, kFrameMs + 1);
}

TEST(ShelfTiming, ItemsFadeInAndOutStaggeredByTheirCells)
{
    freshStage();
    OxmObject* library = openShelf(0);
    std::vector<OxmObject*> items;
    lab([&](Lab& l) {
        Atom list = l.get(library->atom(), "reagents");
        for (uint32_t i = 0; i < script::arrayLength(l.env, list); ++i)
            items.push_back(qorex::atomPointer<OxmObject>(script::getIndexed(l.env, list, i)));
    });
    ASSERT_GT(items.size(), 30u);
    // The first opening shows every item at once (no page in view yet).
    EXPECT_EQ(alphaOf(items[0]), 1);
    EXPECT_EQ(alphaOf(items[30]), 1);
    frames(13, library);
    // A user's closing runs from the last cell back: 310 ms for cell 0, 24 for cell 20.
    lab([&](Lab& l) {
        for (OxmObject* item : {items[0], items[20]})
            l.call(item, "Close", {qorex::kNullObjectAtom, qorex::kFalseAtom});
    });
    std::vector<double> closing = fadeDelays({items[0], items[20]}, 400);
    EXPECT_EQ(closing[0], 310);
    expectFastDelay(closing[1]);
    // A program's closing: the taken item at once, the others within 0.2 s.
    lab([&](Lab& l) {
        for (OxmObject* item : {items[3], items[4], items[5]})
            l.call(item, "Close", {items[3]->atom(), qorex::kTrueAtom});
    });
    closing = fadeDelays({items[3], items[4], items[5]}, 300);
    expectFastDelay(closing[0]);
    for (double other : {closing[1], closing[2]}) {
        EXPECT_GE(other, 0);
        EXPECT_LT(other, 200 + 1000.0 / 60 + 1);
    }
    // Reopening with page 0 in view: those items wait 10 + 14.29 × count ms
    // (truncated), the others show at once.
    lab([&](Lab& l) { l.call(library, "Open", {qorex::kFalseAtom}); });
    frames(14, library);
    lab([&](Lab& l) {
        EXPECT_FALSE(l.flag(library, "visible"));
        l.call(library, "Open", {qorex::kTrueAtom});
    });
    EXPECT_EQ(alphaOf(items[0]), 0);
    EXPECT_EQ(alphaOf(items[30]), 1);
    const std::vector<double> opening = fadeDelays({items[0], items[1], items[20]}, 400);
    expectFastDelay(opening[0]);
    expectFastDelay(opening[1]);
    EXPECT_LE(opening[0], opening[1]);
    EXPECT_EQ(opening[2], 295);
    // The label rises: dy closes 30 % of its way to −2.4 × H(0.8) each frame.
    lab([&](Lab& l) {
        ids::ReagentSlots::set_dy(items[5], 0);
        std::vector<double> dy;
        for (int i = 0; i < 4; ++i) {
            l.call(items[5], "update");
            dy.push_back(ids::ReagentSlots::get_dy(items[5]));
        }
        const std::vector<double> want {-6.54, -11.12, -14.33, -16.57};
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(dy[i], want[i], 0.005) << i;
        // A label whose page is out of view fades by tenths: ten steps stay above 0, the eleventh goes below.
        ids::ReagentSlots::set_cpop(items[30], 1);
        for (int i = 0; i < 10; ++i)
            l.call(items[30], "update");
        EXPECT_GT(ids::ReagentSlots::get_cpop(items[30]), 0);
        EXPECT_LT(ids::ReagentSlots::get_cpop(items[30]), 1e-15);
        l.call(items[30], "update");
        EXPECT_NEAR(ids::ReagentSlots::get_cpop(items[30]), -0.1, 1e-12);
        EXPECT_LE(l.num(l.get(items[30]->atom(), "txt"), "alpha"), 0);
    });
}

TEST(ShelfLabels, NamesInFourLanguagesGoToTheSecondField)
{
    freshStage();
    OxmObject* library = newShelf();
    const struct {
        const char* language;
        bool second;
    } cases[] = {{"jp", true}, {"ko", true}, {"zh", true}, {"tw", true}, {"en", false}, {"de", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        lab([&](Lab& l) {
            qorex::ClassClosure* loc = script::blockClass(l.env, ids::classes::Loc::names::self);
            ids::LocStaticSlots::set_LG(loc, script::newText(l.env, c.language));
            Atom item = script::getIndexed(l.env, l.get(library->atom(), "reagents"), 0u);
            Atom label = l.get(item, "txt");
            const std::string formula = l.str(l.get(label, "txtName"), "text");
            Atom rname = l.get(l.get(item, "chem"), "RName");
            const std::string shown = script::utf8(qorex::script::toString(l.env, l.call(script::blockClass(l.env, ids::classes::Subscriptor::names::self)->atom(), "iSub", {rname})));
            l.call(item, "SwapText", {l.n(-1)});
            EXPECT_EQ(l.num(item, "swapK"), 0);
            EXPECT_EQ(l.str(l.get(label, c.second ? "txtName2" : "txtName"), "text"), shown);
            if (c.second) {
                EXPECT_EQ(l.str(l.get(label, "txtName"), "text"), "");
            }
            l.call(item, "SwapText", {l.n(-1)});
            EXPECT_EQ(l.num(item, "swapK"), 1);
            EXPECT_EQ(l.str(l.get(label, "txtName"), "text"), formula);
            EXPECT_EQ(l.str(l.get(label, "txtName2"), "text"), "");
        });
    }
    lab([&](Lab& l) { ids::LocStaticSlots::set_LG(script::blockClass(l.env, ids::classes::Loc::names::self), script::newText(l.env, "en")); });
}

TEST(ShelfLabels, LetterTileCloseStopsTheFadeIn)
{
    freshStage();
    OxmObject* tile = nullptr;
    lab([&](Lab& l) {
        tile = l.make(ids::classes::Letterph::names::self, {l.text("K")});
        l.call(l.stage(), "addChild", {tile->atom()});
        EXPECT_EQ(l.num(tile, "alpha"), 0);
        EXPECT_EQ(l.str(l.get(tile->atom(), "txtLetter"), "text"), "K");
        l.call(tile, "open");
    });
    frames(3);
    const double mid = alphaOf(tile);
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 1);
    lab([&](Lab& l) { l.call(tile, "close"); });
    frames(1);
    EXPECT_LT(alphaOf(tile), mid) << "the fade-in stopped; the fade-out starts from where it was";
    frames(20);
    EXPECT_EQ(alphaOf(tile), 0);
}

} // namespace
} // namespace lab::test
