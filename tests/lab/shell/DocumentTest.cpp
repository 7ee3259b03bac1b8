// The lab bundle as qrishell plays it: the document class builds the scene,
// welcomes on the first run and not on later ones, saves the vessel into
// its shared object and restores it in the next run, never saves before
// the restore, and restores every good record of a broken store.
//
// A process holds one session (a session is never torn down), so each run
// of the lab is a child process: this program again, running one of the
// DISABLED_DocumentRun steps on a sandbox the parent keeps across runs.

#include "tests/lab/LabWorld.h"

#include "gc/config/GCConfig.h"

#include "scriptblocks/lab/classes/Loc.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/ids/DatabaseIds.h"
#include "scriptblocks/lab/ids/SaverIds.h"
#include "scriptblocks/player/ids/EventIds.h"
#include "scriptblocks/player/ids/MouseEventIds.h"

#include "lab/model/support/LabScript.h"
#include "lab/model/pieces/PieceChecks.h"
#include "lab/shell/main/FrameSteps.h"
#include "lab/shell/saver/VesselRecords.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/session/replay/InputScript.h"
#include "tools/labprobe/SceneRun.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace lab::test {
namespace {

namespace ids = qorex::scriptblocks::lab;
using qorex::Atom;
using qorex::script::Env;

constexpr const char* kStepVariable = "LAB_DOCUMENT_STEP";
constexpr const char* kSandboxVariable = "LAB_DOCUMENT_SANDBOX";
constexpr double kWidth = 640, kHeight = 1136;   // the stand-in phone's stage

std::string bundleFolder()
{
    const char* dir = std::getenv("LAB_BUNDLE");
    return dir ? dir : "";
}

// The trace lines of the child's session.
std::vector<std::string>& traces()
{
    static std::vector<std::string> lines;
    return lines;
}

probe::SceneSession& session()
{
    static probe::SceneSession* shared = nullptr;
    if (!shared) {
        probe::BundleRun run;
        run.bundleFolder = bundleFolder();
        run.sandbox = std::getenv(kSandboxVariable) ? std::getenv(kSandboxVariable) : "";
        // The slow catalogue's files are not there when the lab starts.
        const char* step = std::getenv(kStepVariable);
        run.dataLate = step && std::string(step) == "slow-catalogue";
        // LAB_COLLECTOR=greedy: the collector works at every allocation.
        const char* collector = std::getenv("LAB_COLLECTOR");
        run.collectorMode = collector && std::string(collector) == "greedy" ? KKgc::GCConfig::kModeGreedy : 0;
        shared = new probe::SceneSession(run, [](std::string_view line) { traces().emplace_back(line); });
    }
    return *shared;
}

// A dotted path from main's class ("LibraryMenuIcon.y"), from the document
// ("@doc.SaveTime"), from the shared object ("@store") or from its data
// ("@data.amass"); each step a
// public property. An absent step gives "null".
Atom resolve(Env env, std::string_view path)
{
    qorex::ClassClosure* main = script::blockClass(env, ids::classes::main::names::self);
    Atom at = main->atom();
    std::string_view rest = path;
    auto next = [&]() {
        const size_t dot = rest.find('.');
        std::string_view word = rest.substr(0, dot);
        rest = dot == std::string_view::npos ? std::string_view {} : rest.substr(dot + 1);
        return word;
    };
    if (rest.starts_with("@doc")) {
        next();
        Atom stage = session().stage()->atom();
        at = qorex::script::callProperty(env, stage, qorex::script::Literal {"getChildAt"}, {qorex::script::toAtom(env, int32_t(0))});
    } else if (rest.starts_with("@data") || rest.starts_with("@store")) {
        const bool data = next() == "@data";
        qorex::ClassClosure* saver = script::blockClass(env, ids::classes::Saver::names::self);
        at = script::getNamed(env, saver->atom(), "SaveObject");
        if (data)
            at = script::getNamed(env, at, "data");
    }
    while (!rest.empty()) {
        std::string_view word = next();
        if (qorex::isNullOrUndefinedAtom(at))
            return qorex::kNullObjectAtom;
        at = script::getNamed(env, at, word);
    }
    return at;
}

std::string text(std::string_view path)
{
    std::string out;
    const std::string error = session().run([&](Env env) { out = script::utf8(qorex::script::toString(env, resolve(env, path))); });
    EXPECT_EQ(error, "") << path;
    return out;
}

double number(std::string_view path)
{
    double out = NAN;
    const std::string error = session().run([&](Env env) { out = qorex::script::toNumber(env, resolve(env, path)); });
    EXPECT_EQ(error, "") << path;
    return out;
}

// Whether the program has the class (a part built by another component).
bool hasClass(const char* qualifiedName)
{
    bool has = false;
    session().run([&](Env env) { has = qorex::isObjectAtom(script::optionalDefinition(env, qualifiedName)); });
    return has;
}

void frames(int& frame, int count)
{
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(session().tick(frame++));
}

// The document's loads of the catalogue's files complete within a few frames.
void catalogue(int& frame)
{
    ASSERT_TRUE(session().awaitCatalogue(frame)) << "the catalogue was not installed by frame " << frame;
}

// A tap on a part: a click MouseEvent dispatched from it, to the listeners
// the document registered.
void tap(const char* part)
{
    ASSERT_EQ(session().run([&](Env env) {
        auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
        Atom click = qorex::script::construct(env, toplevel->playerClass(qorex::scriptblocks::player::classes::MouseEvent::id)->atom(),
                                              {script::textAtom(env, "click"), qorex::kTrueAtom});
        qorex::script::callProperty(env, resolve(env, part), qorex::script::Literal {"dispatchEvent"}, {click});
    }), "");
}

// What the last save stored, as text: "a|b|c".
std::string stored(const char* key)
{
    std::string out;
    session().run([&](Env env) {
        Atom list = resolve(env, std::string("@data.") + key);
        out = qorex::isNullOrUndefinedAtom(list) ? "absent"
                                                 : script::utf8(qorex::script::toString(env, qorex::script::callProperty(env, list, qorex::script::Literal {"join"}, {script::textAtom(env, "|")})));
    });
    return out;
}

// Sets the stored data (as a broken or earlier program might have left it) and flushes.
void store(const std::function<void(Env, Atom data)>& write)
{
    ASSERT_EQ(session().run([&](Env env) {
        write(env, resolve(env, "@data"));
        qorex::script::callProperty(env, resolve(env, "@store"), qorex::script::Literal {"flush"});
    }), "");
}

// ---- The steps, each one run of the lab in a child process. ----

void firstRun()
{
    ASSERT_EQ(session().error(), "");
    int frame = 0;
    frames(frame, 1);
    EXPECT_EQ(text("isWelcome"), "0");
    // The unscaled stage at the top left.
    EXPECT_EQ(text("@doc.stage.scaleMode"), "noScale");
    EXPECT_EQ(text("@doc.stage.align"), "TL");
    EXPECT_EQ(text("HelpIconIn.iconNew.visible"), "true");
    EXPECT_EQ(text("HelpIconIn.visible"), "false");
    // The shelf button waits below the screen, rises after 2 s, the banner fades in 1.2 s later.
    EXPECT_DOUBLE_EQ(number("LibraryMenuIcon.y"), kHeight * 1.2);
    if (hasClass("welcome")) {
        EXPECT_EQ(text("movWelcome.parent"), text("@doc"));
        EXPECT_EQ(text("movWelcome.alpha"), "0");
    }
    frames(frame, 110);   // 3.7 s at 30 frames a second
    EXPECT_DOUBLE_EQ(number("LibraryMenuIcon.y"), kHeight * 0.6);
    if (hasClass("welcome")) {
        EXPECT_EQ(text("movWelcome.alpha"), "1");
    }
    EXPECT_EQ(text("@data.Begin"), "undefined");
    const size_t before = traces().size();
    tap("LibraryMenuIcon");
    frames(frame, 1);
    // The first tap traces the progress, 1, and stores the begun flag. A
    // program without the banner's class fails the tap's banner fade: the
    // handler catches that, and the progress is 1 all the same, but nothing
    // is stored; the flag is then stored as the tap would have.
    EXPECT_EQ(text("isWelcome"), "1");
    EXPECT_NE(std::find(traces().begin() + std::ptrdiff_t(before), traces().end(), "vm: 1"), traces().end());
    if (hasClass("welcome")) {
        EXPECT_EQ(text("@data.Begin"), "1");
    } else {
        EXPECT_EQ(text("@data.Begin"), "undefined");
        ASSERT_EQ(session().run([](Env env) {
            qorex::script::callStatic(env, script::blockClass(env, ids::classes::Saver::names::self), ids::classes::Saver::static_SaveBegin);
        }), "");
        EXPECT_EQ(text("@data.Begin"), "1");
    }
}

void laterRun()
{
    ASSERT_EQ(session().error(), "");
    int frame = 0;
    EXPECT_EQ(text("isWelcome"), "13");
    // The shelf button fades in over 0.2 s, in its corner; no banner, no badge.
    EXPECT_EQ(text("LibraryMenuIcon.alpha"), "0");
    // Display coordinates are kept in twips.
    EXPECT_NEAR(number("LibraryMenuIcon.x"), kWidth * 0.88, 0.05);
    EXPECT_NEAR(number("LibraryMenuIcon.y"), kHeight * 0.09, 0.05);
    frames(frame, 4);
    const double halfway = number("LibraryMenuIcon.alpha");
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 1);
    frames(frame, 4);
    EXPECT_EQ(text("LibraryMenuIcon.alpha"), "1");
    EXPECT_EQ(text("movWelcome.parent"), "null");
    EXPECT_EQ(text("HelpIconIn.iconNew.visible"), "false");
    // What start-up hides: a part whose class the program has must be hidden.
    EXPECT_EQ(text("HelpIconIn.visible"), "false");
    EXPECT_EQ(text("InfoIconIn.visible"), "false");
    EXPECT_EQ(text("MainArrow.visible"), "false");
    EXPECT_EQ(text("m_sprite.visible"), "false");
    EXPECT_EQ(text("MainRuler.alpha"), "0");
    for (const char* part : {"MainVideo", "MainSetting", "mainPopup", "pageName"}) {
        const std::string shown = text(std::string(part) + ".visible");
        EXPECT_TRUE(shown == "false" || text(part) == "null") << part << " is shown";
    }
    // The name display, the shelf's title and the chemical card: built,
    // placed, empty, taking no touches, their words in the interface language.
    std::string language;
    ASSERT_EQ(session().run([&](Env env) {
        language = script::utf8(ids::LocStaticSlots::get_LG(script::blockClass(env, ids::classes::Loc::names::self)));
    }), "");
    for (const char* part : {"MainNameDisplay", "pageName", "mainPopup"}) {
        EXPECT_EQ(text(std::string(part) + ".mouseEnabled"), "false") << part;
        EXPECT_EQ(text(std::string(part) + ".mouseChildren"), "false") << part;
    }
    EXPECT_NEAR(number("MainNameDisplay.x"), kWidth * 0.5, 0.05);
    EXPECT_NEAR(number("MainNameDisplay.y"), kHeight * 0.5, 0.05);
    EXPECT_EQ(text("MainNameDisplay.txtName.text"), "");
    EXPECT_EQ(text("MainNameDisplay.txtName.autoSize"), "center");
    EXPECT_NEAR(number("pageName.x"), kWidth * 0.5, 0.05);
    EXPECT_NEAR(number("pageName.y"), kHeight * 0.05, 0.05);
    EXPECT_EQ(text("pageName.movTxt.currentLabel"), language);
    EXPECT_EQ(text("mainPopup.movTxt.currentLabel"), language);
    EXPECT_EQ(text("mainPopup.txtName.text"), "");
    EXPECT_EQ(text("mainPopup.txtInfo.text"), "");
    EXPECT_EQ(text("mainPopup.txtInfo.wordWrap"), "true");
}

// The display order: the children present, back to front, are those of
// the table in its order.
void displayOrder()
{
    ASSERT_EQ(session().error(), "");
    const std::vector<std::string> table {
        "MainNameDisplay", "EffectPlace", "MainLiquid", "MassPlace", "gasEffect", "EffectPlaceUp", "MainGas", "MainRuler",
        "MainRoundCorner", "MainMeter", "MainSeparator", "MainCap", "MainFilter", "MainBlender", "MainBurner", "MainCooler",
        "MainInfoBox", "ReagentSelector", "MainHeater", "MainArrow", "ZivUruIcon", "ReagentLibrary", "ReagentPlace", "HelpIconIn",
        "InfoIconIn", "LibraryMenuIcon", "TempMassPlace", "MainSetting", "MainVideo", "mainPopup", "m_sprite"};
    std::vector<std::string> expected, shown;
    ASSERT_EQ(session().run([&](Env env) {
        Atom document = resolve(env, "@doc");
        qorex::ClassClosure* main = script::blockClass(env, ids::classes::main::names::self);
        std::map<Atom, std::string> names;
        for (const std::string& field : table) {
            Atom part = script::getNamed(env, main->atom(), field);
            if (qorex::isObjectAtom(part) && qorex::script::toBoolean(env, script::getNamed(env, part, "parent")))
                names[part] = field;
        }
        const int32_t count = qorex::script::toInt32(env, script::getNamed(env, document, "numChildren"));
        for (int32_t i = 0; i < count; ++i) {
            Atom child = qorex::script::callProperty(env, document, qorex::script::Literal {"getChildAt"}, {qorex::script::toAtom(env, i)});
            auto it = names.find(child);
            if (it != names.end())
                shown.push_back(it->second);
        }
        for (const std::string& field : table) {
            for (auto& [atom, name] : names)
                if (name == field)
                    expected.push_back(field);
        }
    }), "");
    EXPECT_EQ(shown, expected);
    // The parts every build has are all there.
    for (const char* always : {"MainNameDisplay", "EffectPlace", "MainLiquid", "MassPlace", "MainGas", "ReagentLibrary", "LibraryMenuIcon",
             "mainPopup", "m_sprite"})
        EXPECT_NE(std::find(shown.begin(), shown.end(), always), shown.end()) << always;
}


// ---- The saved vessel. ----

constexpr const char* kWater = "H2O^100^25^false";
constexpr double kPieceX = 312, kPieceY = 640;
// Sodium reacts within seconds: a piece this big is still there, smaller,
// at the saves of the 51st and the 101st update.
constexpr double kPieceMass = 30;

bool hasPieces()
{
    bool has = false;
    session().run([&](Env env) {
        has = qorex::script::hasProperty(env, script::blockClass(env, ids::classes::main::names::self)->atom(), script::textAtom(env, "addMass"));
    });
    return has;
}

// The update count of the document: the frame loop's UpdateSaver steps seen.
int& updates()
{
    static int count = 0;
    return count;
}

void watchUpdates()
{
    main::setFrameStepObserver([](std::string_view step) {
        if (step == "UpdateSaver")
            ++updates();
    });
}

// The piece fill-and-save puts in beside the water: sodium, which reacts
// with it, or in the "inert" case copper, which does not.
bool inert()
{
    const char* name = std::getenv("LAB_DOCUMENT_CASE");
    return name && std::string(name) == "inert";
}

const char* placedChemical() { return inert() ? "Cu" : "Na"; }

void putIn()
{
    ASSERT_EQ(session().run([&](Env env) {
        Atom database = script::blockClass(env, ids::classes::Database::names::self)->atom();
        auto chem = [&](const char* code) {
            return qorex::script::callProperty(env, database, qorex::script::Literal {"GetChem"}, {script::textAtom(env, code)});
        };
        qorex::script::callProperty(env, resolve(env, "MainLiquid"), qorex::script::Literal {"addVolume"},
                                    {qorex::script::toAtom(env, 100.0), chem("H2O"), qorex::script::toAtom(env, 25.0)});
        if (hasPieces())
            qorex::script::callProperty(env, script::blockClass(env, ids::classes::main::names::self)->atom(), qorex::script::Literal {"addMass"},
                                        {qorex::script::toAtom(env, kPieceMass), chem(placedChemical()), qorex::script::toAtom(env, 25.0),
                                         qorex::script::toAtom(env, kPieceX), qorex::script::toAtom(env, kPieceY)});
    }), "");
}

// A stored record's fields.
std::vector<std::string> fields(const std::string& record)
{
    std::vector<std::string> out(1);
    for (char c : record) {
        if (c == '^')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// Whether 'field' is a number as the runtime writes one: finite, and its own shortest form.
bool isNumberText(const std::string& field)
{
    std::string again;
    session().run([&](Env env) {
        again = script::utf8(qorex::script::toString(env, qorex::script::toAtom(env, qorex::script::toNumber(env, script::textAtom(env, field)))));
    });
    return !field.empty() && again == field && field != "NaN" && field.find("Infinity") == std::string::npos;
}

// The registry's keys of the live pieces ("MassLib.M3"), in id order.
std::vector<std::string> livePieces()
{
    std::vector<std::string> keys;
    for (int id = 1; id < 64; ++id) {
        const std::string key = "MassLib.M" + std::to_string(id);
        // A piece a reaction replaced fades out, still registered, no longer living.
        if (text(key + ".chem") != "null" && text(key + ".Life") == "true")
            keys.push_back(key);
    }
    return keys;
}

// The records of a stored list as stored() gives it ("a|b").
std::vector<std::string> records(const std::string& joined)
{
    std::vector<std::string> out;
    std::istringstream in(joined);
    for (std::string record; std::getline(in, record, '|');)
        out.push_back(record);
    return out;
}

// What a save would write now, joined as stored() gives it: the liquid's
// records and the pieces'.
std::pair<std::string, std::string> recordsNow()
{
    std::string liquids, pieces;
    EXPECT_EQ(session().run([&](Env env) {
        const saver::VesselRecords now = saver::vesselRecords(env, script::blockClass(env, ids::classes::main::names::self));
        auto joined = [&](Atom list) {
            return script::utf8(qorex::script::toString(env, qorex::script::callProperty(env, list, qorex::script::Literal {"join"}, {script::textAtom(env, "|")})));
        };
        liquids = joined(now.liquid);
        pieces = joined(now.pieces);
    }), "");
    return {liquids, pieces};
}

// The saved liquids' and the saved piece's records are well formed: the
// name, the numbers in the runtime's text form, the solute flag. The water
// comes first; what the sodium made of it (dissolved) follows.
void expectWellFormed(const std::string& liquids, const std::string& piece, bool pieces)
{
    const std::vector<std::string> all = records(liquids);
    ASSERT_FALSE(all.empty()) << liquids;
    EXPECT_EQ(fields(all[0])[0], "H2O") << liquids;
    EXPECT_EQ(fields(all[0]).back(), "false") << liquids;
    for (const std::string& liquid : all) {
        const std::vector<std::string> l = fields(liquid);
        ASSERT_EQ(l.size(), 4u) << liquid;
        EXPECT_TRUE(isNumberText(l[1]) && isNumberText(l[2])) << liquid;
        EXPECT_TRUE(l[3] == "false" || l[3] == "true") << liquid;
    }
    if (!pieces) {
        EXPECT_EQ(piece, "");
        return;
    }
    const std::vector<std::string> p = fields(piece);
    ASSERT_EQ(p.size(), 5u) << piece;
    EXPECT_EQ(p[0], placedChemical());
    for (size_t i = 1; i < 5; ++i)
        EXPECT_TRUE(isNumberText(p[i])) << piece;
    // Where the piece is now, a frame's motion from where it was saved.
    const std::vector<std::string> live = livePieces();
    ASSERT_EQ(live.size(), 1u) << piece;
    EXPECT_NEAR(std::stod(p[3]), number(live[0] + ".x"), 10) << piece;
    EXPECT_NEAR(std::stod(p[4]), number(live[0] + ".y"), 10) << piece;
    // What the vessel holds then. Copper leaves the water as it was put in,
    // and its body weighs what its piece's does. Sodium takes some of
    // the water (its heat boils more off), leaves its hydroxide dissolved in
    // what is left, and is lighter than it was put in.
    const double body = kPieceMass * ::lab::pieces::kBodyShare * ::lab::pieces::kBodyShare;
    if (inert()) {
        EXPECT_EQ(liquids, "H2O^100^25^false");
        EXPECT_NEAR(std::stod(p[1]), body, 1e-6 * body) << piece;
        EXPECT_EQ(p[2], "25") << piece;
        return;
    }
    EXPECT_LT(std::stod(fields(all[0])[1]), 100) << liquids;
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const std::string& r) { return r.starts_with("NaOH^") && r.ends_with("^true"); }))
        << liquids;
    EXPECT_LT(std::stod(p[1]), body) << piece;
}

// 100 g of water and 30 g of sodium (or copper) at (312, 640), 120
// frames, quit. With the catalogue's reactions the sodium reacts with the
// water, so the saved numbers are those of the moment of the save.
void fillAndSave()
{
    ASSERT_EQ(session().error(), "");
    watchUpdates();
    int frame = 0;
    catalogue(frame);
    putIn();
    const bool pieces = hasPieces();
    // The first save comes with the 51st update, the next with the 101st.
    while (updates() < 51) {
        frames(frame, 1);
        if (updates() < 51) {
            EXPECT_EQ(stored("aqliquid"), "absent") << "update " << updates();
        }
    }
    const std::string liquid = stored("aqliquid"), piece = stored("amass");
    expectWellFormed(liquid, piece, pieces);
    while (updates() < 100)
        frames(frame, 1);
    EXPECT_EQ(stored("aqliquid"), liquid);
    EXPECT_EQ(stored("amass"), piece);
    frames(frame, 1);
    const std::string liquid2 = stored("aqliquid"), piece2 = stored("amass");
    expectWellFormed(liquid2, piece2, pieces);
    frames(frame, 19);
    EXPECT_EQ(stored("aqliquid"), liquid2);
    EXPECT_EQ(stored("amass"), piece2);
    // What the restore must find.
    std::ofstream(std::string(std::getenv(kSandboxVariable)) + "/stored.txt") << liquid2 << "\n" << piece2 << "\n";
}

// The records fill-and-save left: the water's and the piece's.
std::pair<std::string, std::string> storedRecords()
{
    std::string liquid, piece;
    std::ifstream file(std::string(std::getenv(kSandboxVariable)) + "/stored.txt");
    std::getline(file, liquid);
    std::getline(file, piece);
    return {liquid, piece};
}

// Restored, before the document's next frame: the liquids in their saved
// order with their saved masses, then the piece with its saved place.
void expectRestoredAs(const std::string& liquids, const std::string& piece)
{
    const std::vector<std::string> all = records(liquids);
    EXPECT_EQ(text("MainLiquid.chemList.length"), std::to_string(all.size()));
    for (size_t i = 0; i < all.size(); ++i) {
        const std::vector<std::string> l = fields(all[i]);
        ASSERT_EQ(l.size(), 4u);
        const std::string at = "MainLiquid.chemList." + std::to_string(i);
        EXPECT_EQ(text(at + ".chem.CName"), l[0]) << all[i];
        EXPECT_EQ(text(at + ".mass"), l[1]) << all[i];
        EXPECT_EQ(text(at + ".temp"), l[2]) << all[i];
    }
    // A save now writes the liquid's records as they were stored.
    const auto [liquidsNow, piecesNow] = recordsNow();
    EXPECT_EQ(liquidsNow, liquids);
    if (!hasPieces())
        return;
    const std::vector<std::string> p = fields(piece);
    ASSERT_EQ(p.size(), 5u);
    // One piece, the one saved.
    const std::vector<std::string> live = livePieces();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(text(live[0] + ".chem.CName"), p[0]);
    EXPECT_EQ(text(live[0] + ".x"), p[3]);
    EXPECT_EQ(text(live[0] + ".y"), p[4]);
    EXPECT_EQ(text(live[0] + ".temp"), p[2]);
    // And its piece's record: the same name, temperature and place, and the
    // same mass as far as the body's single-precision mass holds it.
    const std::vector<std::string> again = fields(piecesNow);
    ASSERT_EQ(again.size(), 5u) << piecesNow;
    EXPECT_EQ(again[0], p[0]);
    EXPECT_NEAR(std::stod(again[1]), std::stod(p[1]), 1e-6 * std::stod(p[1])) << piecesNow << " / " << piece;
    EXPECT_EQ(std::vector<std::string>(again.begin() + 2, again.end()), std::vector<std::string>(p.begin() + 2, p.end()))
        << piecesNow << " / " << piece;
}

void restore()
{
    ASSERT_EQ(session().error(), "");
    int frame = 0;
    // Nothing is restored before the catalogue is there.
    EXPECT_EQ(text("MainLiquid.chemList.length"), "0");
    catalogue(frame);
    const auto [liquid, piece] = storedRecords();
    expectRestoredAs(liquid, piece);
}

// The catalogue's files arrive 200 frames late: the periodic saves before
// the restore leave the stored records as they were.
void slowCatalogue()
{
    ASSERT_EQ(session().error(), "");
    watchUpdates();
    const std::string liquids = stored("aqliquid"), pieces = stored("amass");
    ASSERT_NE(liquids, "absent");
    int frame = 0;
    frames(frame, 200);
    EXPECT_GE(updates(), 151);
    EXPECT_EQ(stored("aqliquid"), liquids);
    EXPECT_EQ(stored("amass"), pieces);
    EXPECT_EQ(text("MainLiquid.chemList.length"), "0");
    ASSERT_EQ(session().completeCatalogue(), "");
    catalogue(frame);
    const auto [liquid, piece] = storedRecords();
    expectRestoredAs(liquid, piece);
}

// ---- A store as a broken or other program may leave it. ----

struct StoredVessel {
    const char* name;
    std::vector<const char*> liquids;
    std::vector<const char*> pieces;
    const char* helped = nullptr;   // stored as a String
};

const std::vector<StoredVessel>& brokenStores()
{
    static const std::vector<StoredVessel> table {
        {"unknown-name", {"Xx^5^25^false", kWater}, {"Zz^1^25^10^10", "Na^2.5^25^312^640"}},
        {"mass-abc", {"H2O^abc^25^false", kWater}, {"Na^abc^25^10^10", "Na^2.5^25^312^640"}},
        {"missing-field", {"H2O^100", kWater}, {"Na^2.5^25^312", "Na^2.5^25^312^640"}},
        {"not-finite", {"H2O^Infinity^25^false", "H2O^100^NaN^false", kWater}, {"Na^2.5^25^Infinity^640", "Na^2.5^25^312^640"}},
        {"helped-string", {kWater}, {"Na^2.5^25^312^640"}, "1,1,1,1"},
        // Pieces whose bodies the physics world cannot make (far too small, far too large).
        {"body-out-of-range", {kWater}, {"Na^1e-9^25^10^10", "Pt^1e-6^25^10^10", "Na^1e40^25^20^20", "Na^2.5^25^312^640"}},
        // Temperatures nothing in the lab has: below absolute zero, past the hottest the catalogue names.
        {"temperature-out-of-range", {"H2O^100^1e308^false", "NaCl^5^-300^true", kWater},
            {"Na^2.5^1e308^10^10", "Fe^10^-1e308^10^10", "Cu^10^10001^20^20", "Na^2.5^25^312^640"}},
    };
    return table;
}

// The case of 'table' that LAB_DOCUMENT_CASE names.
const StoredVessel& storeCase(const std::vector<StoredVessel>& table)
{
    const char* name = std::getenv("LAB_DOCUMENT_CASE");
    for (const StoredVessel& c : table)
        if (name && c.name == std::string(name))
            return c;
    static const StoredVessel none {"none", {}, {}};
    ADD_FAILURE() << "no stored vessel " << (name ? name : "");
    return none;
}

const StoredVessel& brokenCase() { return storeCase(brokenStores()); }

// Stores 'c' as the lab's saved state, with the begun flag.
void writeStore(const StoredVessel& c)
{
    store([&](Env env, Atom data) {
        auto list = [&](const std::vector<const char*>& records) {
            Atom array = qorex::script::newArray(env);
            for (const char* record : records)
                script::push(env, array, script::textAtom(env, record));
            return array;
        };
        qorex::script::setProperty(env, data, qorex::script::Literal {"aqliquid"}, list(c.liquids));
        qorex::script::setProperty(env, data, qorex::script::Literal {"amass"}, list(c.pieces));
        qorex::script::setProperty(env, data, qorex::script::Literal {"Begin"}, qorex::script::toAtom(env, int32_t(1)));
        if (c.helped)
            qorex::script::setProperty(env, data, qorex::script::Literal {"helped"}, script::textAtom(env, c.helped));
    });
}

void writeBroken()
{
    ASSERT_EQ(session().error(), "");
    writeStore(brokenCase());
}

void restoreBroken()
{
    ASSERT_EQ(session().error(), "");
    EXPECT_EQ(text("isWelcome"), "13");
    EXPECT_EQ(text("helped"), "0,0,0,0");
    int frame = 0;
    catalogue(frame);
    expectRestoredAs(kWater, "Na^2.5^25^312^640");
    // Each record that could not be restored was traced.
    const StoredVessel& c = brokenCase();
    const size_t skipped = c.liquids.size() - 1 + c.pieces.size() - 1 + (c.helped ? 1 : 0);
    size_t traced = 0;
    for (const std::string& line : traces())
        traced += line.starts_with("vm: Saver: ");
    EXPECT_EQ(traced, skipped);
    frames(frame, 60);
    EXPECT_EQ(session().run([](Env) {}), "");
}

// A store file cut short: the lab starts as on a first run and restores nothing.
void restoreTruncated()
{
    ASSERT_EQ(session().error(), "");
    EXPECT_EQ(text("isWelcome"), "0");
    int frame = 0;
    catalogue(frame);
    EXPECT_EQ(text("MainLiquid.chemList.length"), "0");
    frames(frame, 60);
}

// ---- Stored vessels that a restore and the next save give back unchanged. ----

// Warm and cold components, dissolved ones (a ready-made solution among
// them) and pieces off room temperature.
const std::vector<StoredVessel>& roundTrips()
{
    static const std::vector<StoredVessel> table {
        {"warm-and-dissolved", {"H2O^80^61.5^false", "NaCl^3^40^true"}, {"Cu^2^30^200^500"}},
        {"ready-made-solution", {"H2O^50^25^false", "HCl^4^25^true"}, {}},
        {"cold", {"C2H5OH^20^-5^false"}, {"Fe^0.5^-10^320^300", "Cu^7.25^25^100^200"}},
    };
    return table;
}

const StoredVessel& roundTripCase() { return storeCase(roundTrips()); }

std::string joinedRecords(const std::vector<const char*>& records)
{
    std::string out;
    for (const char* record : records)
        out += (out.empty() ? "" : "|") + std::string(record);
    return out;
}

void writeRecords()
{
    ASSERT_EQ(session().error(), "");
    writeStore(roundTripCase());
}

// Restored, the vessel's records are the stored ones: the liquid's exactly,
// each piece's too but for its mass, which the body holds in single
// precision.
void restoreRecords()
{
    ASSERT_EQ(session().error(), "");
    int frame = 0;
    catalogue(frame);
    const StoredVessel& c = roundTripCase();
    const auto [liquids, pieces] = recordsNow();
    EXPECT_EQ(liquids, joinedRecords(c.liquids));
    const std::vector<std::string> back = records(pieces);
    ASSERT_EQ(back.size(), c.pieces.size()) << pieces;
    for (size_t i = 0; i < back.size(); ++i) {
        const std::vector<std::string> was = fields(c.pieces[i]), now = fields(back[i]);
        ASSERT_EQ(now.size(), 5u) << back[i];
        EXPECT_EQ(now[0], was[0]) << back[i];
        EXPECT_NEAR(std::stod(now[1]), std::stod(was[1]), 1e-6 * std::stod(was[1])) << back[i] << " / " << c.pieces[i];
        EXPECT_EQ(std::vector<std::string>(now.begin() + 2, now.end()), std::vector<std::string>(was.begin() + 2, was.end()))
            << back[i] << " / " << c.pieces[i];
    }
}

// One frame of the document's loop lists its steps in order; with Running
// false only the shelf, the information panel and the icons move.
void frameTrace()
{
    ASSERT_EQ(session().error(), "");
    int frame = 0;
    frames(frame, 2);
    std::vector<std::string> seen;
    main::setFrameStepObserver([&](std::string_view step) { seen.emplace_back(step); });
    frames(frame, 1);
    const std::vector<std::string> running {
        "m_sprite.graphics.clear", "MainSolid.Update", "MainGas.update", "MainMeter.update", "Input.update", "Soluter.update",
        "Reacter.update", "UpdateBurner", "UpdateCooler", "UpdateSaver", "UpdateHelp",
        "ReagentLibrary.update", "MainInfoBox.update", "UpdateIcon"};
    EXPECT_EQ(seen, running);
    ASSERT_EQ(session().run([](Env env) {
        ids::mainStaticSlots::set_Running(script::blockClass(env, ids::classes::main::names::self), false);
    }), "");
    const double saveTime = number("@doc.SaveTime");
    seen.clear();
    frames(frame, 1);
    EXPECT_EQ(seen, (std::vector<std::string> {"ReagentLibrary.update", "MainInfoBox.update", "UpdateIcon"}));
    // The simulation half, the saves' count among it, stood still.
    EXPECT_EQ(number("@doc.SaveTime"), saveTime);
    main::setFrameStepObserver({});
}

// A pointer line replayed into the stage's View at the clock's time 'ms'
// (3 press, 1 move, 4 release).
void pointerAt(double ms, int code, int x, int y)
{
    ASSERT_EQ(session().runTimers(ms), "");
    coreplayer::InputLine line;
    line.timeMs = int64_t(std::ceil(session().nowMs()));
    line.word = "mouse";
    line.args = {std::to_string(code), std::to_string(x), std::to_string(y)};
    ASSERT_EQ(session().replay(line), "");
}

// A public property of a class the program defines, as text.
std::string classText(const char* qualifiedName, const char* path)
{
    std::string out;
    EXPECT_EQ(session().run([&](Env env) {
        Atom at = script::optionalDefinition(env, qualifiedName);
        for (std::string_view rest = path; !rest.empty();) {
            const size_t dot = rest.find('.');
            at = script::getNamed(env, at, rest.substr(0, dot));
            rest = dot == std::string_view::npos ? std::string_view {} : rest.substr(dot + 1);
        }
        out = script::utf8(qorex::script::toString(env, at));
    }), "");
    return out;
}

// The heating swipe, the pairing icon's mute and the reconnect on "activate".
void controls()
{
    ASSERT_EQ(session().error(), "");
    int frame = 0;
    frames(frame, 1);
    ASSERT_EQ(session().completeCatalogue(), "");
    frames(frame, 5);
    const double swipe = kHeight / 10;   // h(10)
    auto flame = [] { return text("MainHeater.isOpen"); };
    // A quick tap lights nothing, and once 200 ms have passed a long move
    // of the same press lights nothing either: its listeners are gone.
    double t = session().nowMs() + 10;
    pointerAt(t, 3, 320, 300);
    pointerAt(t + 250, 1, 320, int(300 + 2 * swipe));
    EXPECT_EQ(flame(), "false");
    pointerAt(t + 260, 4, 320, int(300 + 2 * swipe));
    // A move no longer than h(10) is no swipe; a longer one within 200 ms
    // lights the match, and lifting the finger puts it out.
    t += 400;
    pointerAt(t, 3, 320, 300);
    pointerAt(t + 50, 1, 320, int(300 + swipe));
    EXPECT_EQ(flame(), "false");
    pointerAt(t + 100, 1, 320, int(300 + swipe + 2));
    EXPECT_EQ(flame(), "true");
    pointerAt(t + 400, 4, 320, 600);
    EXPECT_EQ(flame(), "false");
    // While any of the seven instruments is dragged a swipe lights nothing.
    for (const char* instrument : {"MainCap", "MainBurner", "MainCooler", "MainBlender", "MainFilter", "MainSeparator", "MainMeter"}) {
        SCOPED_TRACE(instrument);
        auto dragging = [&](bool on) {
            ASSERT_EQ(session().run([&](Env env) {
                qorex::script::setProperty(env, resolve(env, instrument), qorex::script::Literal {"dragging"}, qorex::script::toAtom(env, on));
            }), "");
        };
        dragging(true);
        t += 500;
        pointerAt(t, 3, 320, 300);
        pointerAt(t + 50, 1, 320, int(300 + 2 * swipe));
        EXPECT_EQ(flame(), "false");
        pointerAt(t + 100, 4, 320, int(300 + 2 * swipe));
        dragging(false);
    }
    // Two taps on the pairing icon mute and unmute it, with the icon's frame.
    for (const char* want : {"true", "false"}) {
        ASSERT_EQ(session().run([&](Env env) {
            Atom document = resolve(env, "@doc");
            qorex::script::callProperty(env, document, qorex::script::Literal {"ZivUruMute"}, {qorex::kNullObjectAtom});
        }), "");
        EXPECT_EQ(classText("com.zent.core.main.ZivUru", "isMute"), want);
        EXPECT_EQ(text("ZivUruIcon.movMute.currentFrame"), want == std::string("true") ? "2" : "1");
    }
    // "activate": 500 ms later the pairing, finding no link, starts one.
    ASSERT_EQ(session().run([&](Env env) {
        Atom link = script::optionalDefinition(env, "com.zent.core.main.WSocket");
        qorex::script::setProperty(env, link, qorex::script::Literal {"server"}, script::textAtom(env, "127.0.0.1:9"));
        auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
        Atom activate = qorex::script::construct(env, toplevel->playerClass(qorex::scriptblocks::player::classes::Event::id)->atom(),
                                                 {script::textAtom(env, "activate")});
        qorex::script::callProperty(env, resolve(env, "@doc.stage"), qorex::script::Literal {"dispatchEvent"}, {activate});
    }), "");
    EXPECT_EQ(classText("com.zent.core.main.WSocket", "Got"), "false");
    ASSERT_EQ(session().runTimers(session().nowMs() + 520), "");
    EXPECT_EQ(classText("com.zent.core.main.WSocket", "Got"), "true");
    EXPECT_EQ(classText("com.zent.core.main.WSocket", "websocket.uri"), "ws://127.0.0.1:9?longitude=0&latitude=0");
}

// Both catalogue files complete on one frame: the chemicals go in on it,
// the reactions on the next frame's update, so that no frame carries both;
// a lookup before that update ("lookup") finds them all the same.
void reactionsAfterTheChemicals()
{
    ASSERT_EQ(session().error(), "");
    const char* database = "com.zent.data.db.Database";
    int frame = 0;
    catalogue(frame);
    EXPECT_EQ(classText(database, "ChemPool.Na.CName"), "Na");
    EXPECT_EQ(classText(database, "ReactionPool.Na_H2O"), "undefined");
    const char* name = std::getenv("LAB_DOCUMENT_CASE");
    if (name && std::string(name) == "lookup") {
        std::string reactant;
        ASSERT_EQ(session().run([&](Env env) {
            qorex::OxmObject* found = ids::DatabaseBodies::static_GetMassReaction(env, script::blockClass(env, ids::classes::Database::names::self),
                                                                                  script::newText(env, "Na_H2O"));
            ASSERT_NE(found, nullptr);
            reactant = script::utf8(qorex::script::toString(env, script::getNamed(env, script::getNamed(env, found->atom(), "Reactant"), "length")));
        }), "");
        EXPECT_EQ(reactant, "2");
    } else {
        frames(frame, 1);
    }
    EXPECT_EQ(classText(database, "ReactionPool.Na_H2O.Rek"), "369");
    EXPECT_EQ(classText(database, "ReactionPool.K_H2O.Product.length"), "2");
}

using Step = void (*)();
const std::map<std::string, Step>& steps()
{
    static const std::map<std::string, Step> table {
        {"first-run", firstRun},
        {"later-run", laterRun},
        {"display-order", displayOrder},
        {"frame-trace", frameTrace},
        {"fill-and-save", fillAndSave},
        {"restore", restore},
        {"slow-catalogue", slowCatalogue},
        {"write-broken", writeBroken},
        {"restore-broken", restoreBroken},
        {"restore-truncated", restoreTruncated},
        {"write-records", writeRecords},
        {"restore-records", restoreRecords},
        {"controls", controls},
        {"reactions-after-chemicals", reactionsAfterTheChemicals},
    };
    return table;
}

// This program again, running one step on 'sandbox'; its exit status and output.
struct ChildRun {
    int status = -1;
    std::string output;
};

ChildRun runStep(const std::string& step, const std::string& sandbox, const char* storeCase = nullptr)
{
    qx::test::ChildOptions options { .argv = { "/proc/self/exe", "--gtest_also_run_disabled_tests",
                                         "--gtest_filter=DISABLED_DocumentRun.Step" },
        .environment = { std::string(kStepVariable) + "=" + step, std::string(kSandboxVariable) + "=" + sandbox },
        .output = qx::test::ChildOutput::Capture };
    if (storeCase)
        options.environment.push_back(std::string("LAB_DOCUMENT_CASE=") + storeCase);
    qx::test::ChildProcess child(std::move(options));
    ChildRun run;
    if (!child.waitForExit(std::chrono::seconds(60)))
        ADD_FAILURE() << child.failure();
    else if (WIFEXITED(child.status()))
        run.status = WEXITSTATUS(child.status());
    run.output = child.output();
    return run;
}

class Sandbox {
public:
    Sandbox()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lab-document-XXXXXX").string();
        m_path = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~Sandbox()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

void expectStep(const std::string& step, const Sandbox& sandbox, const char* storeCase = nullptr)
{
    ASSERT_FALSE(sandbox.path().empty());
    const ChildRun run = runStep(step, sandbox.path(), storeCase);
    EXPECT_EQ(run.status, 0) << step << ":\n" << run.output;
    EXPECT_EQ(run.output.find("[  SKIPPED ]"), std::string::npos) << run.output;
}

// Each stored vessel of 'table' written by one run, restored by the next.
void expectEachStore(const std::vector<StoredVessel>& table, const char* write, const char* restore)
{
    for (const StoredVessel& c : table) {
        SCOPED_TRACE(c.name);
        Sandbox sandbox;
        expectStep(write, sandbox, c.name);
        expectStep(restore, sandbox, c.name);
    }
}

// The shared object's file in a sandbox (the one ".sol" file there).
std::string storeFile(const Sandbox& sandbox)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sandbox.path()))
        if (entry.path().extension() == ".sol")
            return entry.path().string();
    return {};
}

} // namespace

TEST(DISABLED_DocumentRun, Step)
{
    const char* step = std::getenv(kStepVariable);
    ASSERT_TRUE(step && steps().count(step)) << "a step of the document tests";
    steps().at(step)();
}

TEST(Document, FirstRunWelcomesThenALaterRunFadesTheShelfButtonIn)
{
    Sandbox sandbox;
    expectStep("first-run", sandbox);
    expectStep("later-run", sandbox);
}

TEST(Document, TheVesselIsSavedThenRestoredInTheNextRun)
{
    Sandbox sandbox;
    expectStep("fill-and-save", sandbox);
    ASSERT_NE(storeFile(sandbox), "");
    expectStep("restore", sandbox);
}

TEST(Document, WaterAndAPieceThatDoesNotReactAreSavedAsPutIn)
{
    Sandbox sandbox;
    expectStep("fill-and-save", sandbox, "inert");
    expectStep("restore", sandbox, "inert");
}

TEST(Document, SavesBeforeASlowCatalogueKeepTheStoredRecords)
{
    Sandbox sandbox;
    expectStep("fill-and-save", sandbox);
    expectStep("slow-catalogue", sandbox);
}

TEST(Document, ABrokenStoreKeepsEveryGoodRecord) { expectEachStore(brokenStores(), "write-broken", "restore-broken"); }

TEST(Document, ARestoredVesselSavesTheRecordsItWasRestoredFrom) { expectEachStore(roundTrips(), "write-records", "restore-records"); }

TEST(Document, ATruncatedStoreFileStartsTheLab)
{
    Sandbox sandbox;
    expectStep("fill-and-save", sandbox);
    const std::string file = storeFile(sandbox);
    ASSERT_NE(file, "");
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
    expectStep("restore-truncated", sandbox);
}

TEST(Document, TheReactionsGoInAFrameAfterTheChemicalsOrAtTheFirstLookup)
{
    for (const char* how : {"frame", "lookup"}) {
        SCOPED_TRACE(how);
        Sandbox sandbox;
        expectStep("reactions-after-chemicals", sandbox, how);
    }
}

TEST(Document, OneFrameRunsTheLoopsStepsInOrder)
{
    Sandbox sandbox;
    expectStep("frame-trace", sandbox);
}

TEST(Document, TheChildrenAreInTheirDisplayOrder)
{
    Sandbox sandbox;
    expectStep("display-order", sandbox);
}

TEST(Document, TheHeatingSwipeTheMuteAndTheReconnect)
{
    Sandbox sandbox;
    expectStep("controls", sandbox);
}

} // namespace lab::test
