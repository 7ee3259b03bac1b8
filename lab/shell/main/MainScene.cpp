/*
 * Builds the document's scene: constructs the named parts, stores them as static properties of the
 * main class, and then sizes, wires and hides them. Scene::build runs the steps in a fixed order,
 * and the steps share their results through those static properties, read and written by name with
 * part and setPart. The frame loop reads the same properties, so a part stored here is the object
 * updated on every frame. The small helpers at the top skip an object that is null or undefined,
 * which lets the layout code run straight through without a check at each line. The names in the
 * tables are plain strings resolved at run time, so the compiler does not notice a misspelt one.
 */
#include "lab/shell/main/MainScene.h"

#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/Saver.h"
#include "scriptblocks/lab/ids/NoneIds.h"
#include "scriptblocks/player/ids/DisplayObjectIds.h"
#include "scriptblocks/player/ids/PointIds.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/support/LabScript.h"
#include "lab/ui/basic/UiScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/traits/Traits.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace lab::main {

namespace {

namespace ids = qorex::scriptblocks::lab;
namespace called = qorex::scriptblocks::lab::called;
using qorex::Atom;
using qorex::isNullOrUndefinedAtom;
using qorex::script::Env;
using ui::H;
using ui::W;

// Null and undefined both count as not there; the number 0 or false would count as present.
bool present(Atom value) { return !isNullOrUndefinedAtom(value); }

// object.name; null for an object that is not there.
Atom get(Env env, Atom object, std::string_view name)
{
    // Because an absent object gives null instead of an error, lookups can be chained: the caption
    // of a clip in an absent panel is simply null, and the call on it is skipped.
    return present(object) ? script::getNamed(env, object, name) : qorex::kNullObjectAtom;
}

void set(Env env, Atom object, std::string_view name, Atom value)
{
    // The write is dropped silently when the object is absent, so a caller that needs to know
    // whether a part exists has to test it itself.
    if (present(object))
        script::setNamed(env, object, script::newText(env, name), value);
}

void setNumber(Env env, Atom object, std::string_view name, double value) { set(env, object, name, qorex::script::toAtom(env, value)); }
void setFlag(Env env, Atom object, std::string_view name, bool value) { set(env, object, name, qorex::script::toAtom(env, value)); }
double number(Env env, Atom object, std::string_view name) { return qorex::script::toNumber(env, get(env, object, name)); }

// object.name(args) when the object is there.
Atom call(Env env, Atom object, std::string_view name, qorex::script::Args args = {})
{
    // Undefined here means that nothing was called, but a method that returns nothing may give
    // undefined too, so the result does not tell the two apart.
    if (!present(object))
        return qorex::kUndefinedAtom;
    // The member is read first and then called with the object as its receiver; the receiver has
    // to be passed along, since the function value is fetched separately.
    return qorex::script::callFunction(env, get(env, object, name), object, args);
}

Atom text(Env env, std::string_view value) { return script::textAtom(env, value); }
Atom num(Env env, double value) { return qorex::script::toAtom(env, value); }

// The child 'name' of a part, null when the part is not there.
Atom child(Env env, Atom object, std::string_view name) { return get(env, object, name); }

// A new instance of the class 'qualifiedName'; ReferenceError 1065 when
// the program does not have it, which stops the start.
Atom make(Env env, std::string_view qualifiedName) { return qorex::script::construct(env, script::requiredDefinition(env, qualifiedName)); }

// The static table, in its order: the field and the class of its object.
struct StaticPart {
    const char* field;
    std::string_view cls;
};

// The order is the order of construction. MainSolid, MainRoundCorner and the three other corner
// parts are not in this table; startPhysics and makeDecorations make them later, so nothing before
// those steps can use them.
constexpr std::array kStaticParts {
    StaticPart {"movWelcome", called::classes::welcome},
    StaticPart {"ReagentLibrary", called::classes::Library},
    StaticPart {"ReagentSelector", called::classes::Selector},
    StaticPart {"MainHeater", called::classes::Heater},
    StaticPart {"MainBlender", called::classes::Blender},
    StaticPart {"MainLiquid", called::classes::Liquid},
    StaticPart {"MainInfoBox", called::classes::InfoBox},
    StaticPart {"MainNameDisplay", called::classes::NameDisplay},
    StaticPart {"MainGas", called::classes::Gas},
    StaticPart {"ReagentPlace", called::classes::Sprite},
    StaticPart {"MassPlace", called::classes::Sprite},
    StaticPart {"TempMassPlace", called::classes::Sprite},
    StaticPart {"EffectPlace", called::classes::Sprite},
    StaticPart {"EffectPlaceUp", called::classes::Sprite},
    StaticPart {"LibraryMenuIcon", called::classes::MenuIcon},
    StaticPart {"HelpIconIn", called::classes::TutorialIcon},
    StaticPart {"InfoIconIn", called::classes::InfoIcon2},
    StaticPart {"ZivUruIcon", called::classes::ZivuruIcon},
    StaticPart {"MainVideo", called::classes::VideoShow},
    StaticPart {"MainSetting", called::classes::Setting},
    StaticPart {"MainArrow", called::classes::ArrowIn},
    StaticPart {"MainCap", called::classes::Cap},
    StaticPart {"MainFilter", called::classes::Filter},
    StaticPart {"MainSeparator", called::classes::Separator},
    StaticPart {"MainMeter", called::classes::MeterBox},
    StaticPart {"MainBurner", called::classes::Burner},
    StaticPart {"MainCooler", called::classes::Cooler},
    StaticPart {"MainRuler", called::classes::Ruler},
    StaticPart {"gasEffect", called::classes::Effect},
    StaticPart {"pageName", called::classes::Title},
    StaticPart {"mainPopup", called::classes::popUp},
    StaticPart {"m_sprite", called::classes::Sprite},
};

// The document's children, back to front.
constexpr std::array<const char*, 31> kDisplayOrder {
    "MainNameDisplay",
    "EffectPlace",
    "MainLiquid",
    "MassPlace",
    "gasEffect",
    "EffectPlaceUp",
    "MainGas",
    "MainRuler",
    "MainRoundCorner",
    "MainMeter",
    "MainSeparator",
    "MainCap",
    "MainFilter",
    "MainBlender",
    "MainBurner",
    "MainCooler",
    "MainInfoBox",
    "ReagentSelector",
    "MainHeater",
    "MainArrow",
    "ZivUruIcon",
    "ReagentLibrary",
    "ReagentPlace",
    "HelpIconIn",
    "InfoIconIn",
    "LibraryMenuIcon",
    "TempMassPlace",
    "MainSetting",
    "MainVideo",
    "mainPopup",
    "m_sprite",
};
// An std::array with too few initialisers is filled up with null pointers, and one with too many
// does not compile. Taking one name out of the list while leaving the size at 31 would make the
// last element null, which this assertion catches; otherwise addChildren would build a string_view
// from a null pointer. The size and the list therefore change together.
static_assert(std::ranges::none_of(kDisplayOrder, [](const char* field) { return field == nullptr; }), "31 children");

// The nine demonstration clips of the demonstration panel, in the order
// the language step visits them, and in the order the layout step does.
constexpr std::array<const char*, 9> kDemonstrationsByLanguage {"Blender", "Meter", "Separator", "Zivuru", "Filter",
    "Match", "Burner", "Condensor", "Lid"};
// Holds the same nine names as the list above, in another order. A clip added to only one of the
// two would be localised but never sized, or sized but left on its default caption.
constexpr std::array<const char*, 9> kDemonstrationsByLayout {"Match", "Burner", "Lid", "Zivuru", "Blender",
    "Separator", "Condensor", "Meter", "Filter"};
// These are children of the settings page's Animation clip, not of the demonstration panel,
// although the names resemble those above.
constexpr std::array<const char*, 5> kSettingIcons {"iconBlender", "iconMeter", "iconCondensor", "iconSeparator", "iconFilter"};
// The tool buttons whose caption is drawn in the button itself.
constexpr std::array<const char*, 4> kCaptionedButtons {"btnZivuru", "btnBurner", "btnLid", "btnMatch"};

// Tests the type and not just presence, because a part can be a plain object that only carries
// flags. Such an object takes property writes but cannot go on the display list or be laid out as
// an instrument.
bool isDisplayObject(Env env, Atom value)
{
    if (!present(value) || !qorex::isObjectAtom(value))
        return false;
    // The cast is unchecked: this code has to run under a player toplevel, which is the one that
    // knows the DisplayObject traits.
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    qorex::Traits* type = toplevel->toTraits(value);
    // A subtype test, so sprites, movie clips and classes derived from them all pass.
    return type && type->isSubtypeOf(toplevel->playerClassTraits(qorex::scriptblocks::player::classes::DisplayObject::id));
}

} // namespace

// Gives the class itself, not the member. The member is only a condition: a class that exists
// without it is treated like one that is absent, and the null result makes the set, call or frame
// step that follows do nothing. The frame loop uses this for its static updates as well.
Atom staticWith(Env env, std::string_view qualifiedName, std::string_view member)
{
    Atom cls = script::optionalDefinition(env, qualifiedName);
    if (!qorex::isObjectAtom(cls) || !qorex::script::hasProperty(env, cls, script::textAtom(env, member)))
        return qorex::kNullObjectAtom;
    return cls;
}

Scene::Scene(Env env, qorex::OxmObject* document)
    : m_env(env)
    , m_document(document)
    , m_main(script::blockClass(env, ids::classes::main::names::self))
{
}

// Reads from the class object, not from the document instance. Slots of the instance, such as
// Logo, heatPoint and tween1, are reached through mainSlots instead.
Atom Scene::part(std::string_view field) const { return get(m_env, m_main->atom(), field); }

void Scene::setPart(std::string_view field, Atom value) const { set(m_env, m_main->atom(), field, value); }

// Later steps rely on what earlier ones stored, so the calls cannot be reordered freely. For
// example, addChildren needs the round corner from makeDecorations, and localiseArtwork needs the
// language that startServices prepares.
void Scene::build()
{
    makeStaticObjects();
    // 1. The period of the saves and the heating gesture's point, then the base constructor.
    ids::mainSlots::set_heatPoint(m_document, qorex::atomPointer<qorex::OxmObject>(script::playerInstance(m_env, qorex::scriptblocks::player::classes::Point::id, {num(m_env, 0), num(m_env, 0)})));
    coreplayer::eventbodies::constructBase(m_env, m_document, {});
    // The stage's modes are set before startServices hands the stage to Window.
    setPlatformModes();
    startServices();
    makeDecorations();
    localiseArtwork();
    startLogo();
    makeArtworkInert();
    startPhysics();
    addChildren();
    // 10. The pointer state on the hidden sprite.
    Atom sprite = part("m_sprite");
    // Hidden, yet still in use: it is handed to the input object below, and the frame loop clears
    // its graphics on each running frame.
    setFlag(m_env, sprite, "visible", false);
    Atom input = script::requiredDefinition(m_env, called::classes::Input);
    ids::mainSlots::set_m_input(m_document, qorex::isObjectAtom(input) ? qorex::script::construct(m_env, input, {sprite}) : qorex::kNullObjectAtom);
    // 11. The saved relay address, before pairing opens.
    qorex::script::callStatic(m_env, script::blockClass(m_env, ids::classes::Saver::names::self), ids::classes::Saver::static_LoadServer);
    layOutPanels();
    // This step opens the pairing link, so the relay address loaded above must already be in
    // place.
    layOutButtons();
    layOutInstruments();
    // 22. The volume scale beside the vessel.
    Atom ruler = part("MainRuler");
    setNumber(m_env, ruler, "x", 0);
    setNumber(m_env, ruler, "y", H(m_env, 50));
    setNumber(m_env, ruler, "height", H(m_env, 100));
    setNumber(m_env, ruler, "width", H(m_env, 1.5));
    set(m_env, ruler, "blendMode", text(m_env, "screen"));
    // The scale starts fully transparent but stays on the display list, and with its mouse input
    // off it does not block touches on what lies beneath it.
    setNumber(m_env, ruler, "alpha", 0);
    setFlag(m_env, ruler, "mouseEnabled", false);
    // 23. The liquid, and the shelf's page title.
    call(m_env, part("MainLiquid"), "init");
    Atom title = part("pageName");
    setNumber(m_env, title, "x", W(m_env, 50));
    setNumber(m_env, title, "y", H(m_env, 5));
    call(m_env, title, "init");
    setFlag(m_env, title, "visible", false);
    // 24. The stage's handlers (the user's controls, where the document has them).
    Atom stage = get(m_env, m_document->atom(), "stage");
    // Each handler is attached only when the document has a property of that name, so a document
    // without one of them still starts and merely lacks that reaction.
    for (auto [type, handler] : {std::pair {"activate", "activateHandler"}, std::pair {"mouseDown", "heatHandler"}}) {
        if (present(stage) && qorex::script::hasProperty(m_env, m_document->atom(), text(m_env, handler)))
            ui::listen(m_env, stage, type, get(m_env, m_document->atom(), handler));
    }
    // Comes after the layout because a later run starts a fade on the shelf button, and a first
    // run calls the document's own Welcome.
    chooseRun();
    // 26. The catalogue; once installed, it restores the saved vessel.
    call(m_env, script::requiredDefinition(m_env, called::classes::Database), "init");
    // 27. The help progress.
    qorex::script::callStatic(m_env, script::blockClass(m_env, ids::classes::Saver::names::self), ids::classes::Saver::static_LoadHelp);
    // 28. The help and name buttons wait for the shelf to open.
    setFlag(m_env, part("HelpIconIn"), "visible", false);
    // Once isWelcome is no longer zero, UpdateIcon sets the visibility of both buttons on each
    // frame from the shelf's open state. Until then the values set here hold.
    setFlag(m_env, part("InfoIconIn"), "visible", false);
}

void Scene::makeStaticObjects()
{
    // Each object is stored before the next one is constructed, so a constructor further down can
    // already find the parts above it on the class, but not those below. A class that cannot be
    // found raises the error from make, and the rest of the table is not built.
    for (const StaticPart& p : kStaticParts)
        setPart(p.field, make(m_env, p.cls));
}

// 2. Touch points, ambient sound, an unscaled stage at the top left.
void Scene::setPlatformModes()
{
    // Multitouch and SoundMixer are optional: without the class or its property the setting is
    // left out and the start goes on.
    Atom multitouch = staticWith(m_env, called::classes::Multitouch, "inputMode");
    set(m_env, multitouch, "inputMode", text(m_env, "touchPoint"));
    Atom mixer = staticWith(m_env, called::classes::SoundMixer, "audioPlaybackMode");
    set(m_env, mixer, "audioPlaybackMode", text(m_env, "ambient"));
    // With noScale and a top-left alignment the stage is not stretched to the window, and its
    // origin stays in the top left corner, where the instruments are placed at x 0.
    Atom stage = get(m_env, m_document->atom(), "stage");
    set(m_env, stage, "scaleMode", text(m_env, "noScale"));
    set(m_env, stage, "align", text(m_env, "TL"));
}

// 3. Language, screen metrics, motion sensing, the selector and the match.
void Scene::startServices()
{
    // Loc has to be initialised before localiseArtwork reads its LG value. Window likewise gets
    // the stage before the first W or H measure is taken, in startLogo. These classes are
    // required, so a missing one ends the construction here.
    call(m_env, script::requiredDefinition(m_env, called::classes::Loc), "init");
    call(m_env, script::requiredDefinition(m_env, called::classes::Window), "init", {get(m_env, m_document->atom(), "stage")});
    call(m_env, script::requiredDefinition(m_env, called::classes::Ameter), "init");
    call(m_env, part("ReagentSelector"), "init");
    call(m_env, part("MainHeater"), "init");
}

// 4. The corner decorations and the chemical card.
void Scene::makeDecorations()
{
    setPart("MainCapCorner", make(m_env, called::classes::CapCorner));
    setPart("MainFilterCorner", make(m_env, called::classes::CapCorner));
    setPart("MainSeparatorCorner", make(m_env, called::classes::FilterCorner));
    call(m_env, part("mainPopup"), "init");
    // The only corner made here that is also in kDisplayOrder; it must be stored before
    // addChildren runs, or it would be passed over.
    setPart("MainRoundCorner", make(m_env, called::classes::RoundCorner));
    setFlag(m_env, part("mainPopup"), "visible", false);
}

// 5. Every clip drawn per language shows the interface language's frame.
void Scene::localiseArtwork()
{
    Atom language = get(m_env, script::requiredDefinition(m_env, called::classes::Loc), "LG");
    // The text sits in a child named movTxt, and only that child changes frame; the clip around it
    // keeps its own. For an absent clip the child is null and the call is skipped.
    auto localise = [&](Atom clip) { call(m_env, child(m_env, clip, "movTxt"), "gotoAndStop", {language}); };
    Atom animation = child(m_env, part("MainSetting"), "Animation");
    localise(animation);
    Atom video = part("MainVideo");
    for (const char* name : kDemonstrationsByLanguage)
        localise(child(m_env, video, name));
    for (const char* name : kSettingIcons)
        localise(child(m_env, animation, name));
    for (const char* name : kCaptionedButtons)
        localise(child(m_env, animation, name));
    localise(part("movWelcome"));
}

// 6. The logo plays once, in the middle of the screen.
void Scene::startLogo()
{
    // The logo is a slot of the document and not one of the constructed parts, so it can be null,
    // and then the whole step is left out.
    qorex::OxmObject* logo = ids::mainSlots::get_Logo(m_document);
    if (!logo)
        return;
    Atom clip = logo->atom();
    call(m_env, clip, "gotoAndPlay", {num(m_env, 1)});
    setNumber(m_env, clip, "x", W(m_env, 50));
    setNumber(m_env, clip, "y", H(m_env, 50));
    setNumber(m_env, clip, "width", W(m_env, 30));
    // Keeps the proportions: setting the width changes scaleX, and copying that to scaleY scales
    // the height equally. Artwork 200 wide that is set to 300 gets a scaleX of 1.5, so its scaleY
    // becomes 1.5 too. Done before the width is set, this would copy the old scale.
    setNumber(m_env, clip, "scaleY", number(m_env, clip, "scaleX"));
    setNumber(m_env, clip, "alpha", 1);
    setFlag(m_env, clip, "visible", true);
}

// 7. The arrow, the banner and the gas effect take no touches.
void Scene::makeArtworkInert()
{
    Atom arrow = part("MainArrow");
    setFlag(m_env, arrow, "visible", false);
    setFlag(m_env, arrow, "mouseEnabled", false);
    // mouseEnabled covers only the object itself; its children would still take touches without
    // this.
    setFlag(m_env, arrow, "mouseChildren", false);
    setNumber(m_env, arrow, "width", W(m_env, 10));
    setNumber(m_env, arrow, "scaleY", number(m_env, arrow, "scaleX"));
    Atom banner = part("movWelcome");
    setFlag(m_env, banner, "mouseEnabled", false);
    setFlag(m_env, banner, "mouseChildren", false);
    setFlag(m_env, part("gasEffect"), "mouseEnabled", false);
}

// 8. The rigid-body world, the frame loop (a weak listener), reactions on the world.
void Scene::startPhysics()
{
    Atom solid = make(m_env, called::classes::Solid);
    setPart("MainSolid", solid);
    // The arguments after the listener are no capture, priority 0 and a weak reference, so this
    // registration alone does not keep the listener alive. The listener is the document's update
    // method, which runs the whole frame loop.
    qorex::script::callFunction(m_env, get(m_env, m_document->atom(), "addEventListener"), m_document->atom(),
        {text(m_env, "enterFrame"), ui::method(m_env, m_document, ids::classes::main::names::update),
            qorex::kFalseAtom, num(m_env, 0), qorex::kTrueAtom});
    Atom reacter = staticWith(m_env, called::classes::Reacter, "init");
    // The world belongs to the solid, so Solid is constructed first and its m_world is passed on.
    // When Reacter has no init, the call is skipped.
    if (present(solid))
        call(m_env, reacter, "init", {get(m_env, solid, "m_world")});
}

// 9. The 31 children, back to front; a part that is not there is left out.
void Scene::addChildren()
{
    for (const char* field : kDisplayOrder) {
        Atom object = part(field);
        if (isDisplayObject(m_env, object))
            call(m_env, m_document->atom(), "addChild", {object});
    }
}

// 12 to 14, 20: the demonstration panel, the settings page, the meter, the two panels.
void Scene::layOutPanels()
{
    Atom video = part("MainVideo");
    setNumber(m_env, video, "x", W(m_env, 50));
    setNumber(m_env, video, "y", H(m_env, 52));
    Atom back = child(m_env, video, "back");
    setNumber(m_env, back, "width", W(m_env, 100));
    setNumber(m_env, back, "height", H(m_env, 150));
    for (const char* name : kDemonstrationsByLayout)
        setNumber(m_env, child(m_env, video, name), "width", W(m_env, 100));
    // A second pass, after the widths are set, copies each clip's new scaleX to its scaleY, as for
    // the logo.
    for (const char* name : kDemonstrationsByLayout) {
        Atom clip = child(m_env, video, name);
        setNumber(m_env, clip, "scaleY", number(m_env, clip, "scaleX"));
    }
    setFlag(m_env, video, "visible", false);

    Atom setting = part("MainSetting");
    setFlag(m_env, setting, "visible", false);
    call(m_env, setting, "init");

    Atom meter = part("MainMeter");
    // The arguments follow the same pattern as in layOutInstruments: the height first, then the
    // width, then two edge values. The meter is thus a panel of full screen height and a fifth of
    // the screen's width.
    call(m_env, meter, "setDiv", {num(m_env, H(m_env, 100)), num(m_env, W(m_env, 20)), num(m_env, W(m_env, 0)), num(m_env, W(m_env, 0))});
    call(m_env, meter, "draw");
    call(m_env, meter, "init", {text(m_env, "RIGHT")});
}

// 15 to 20: the shelf, help and name buttons, the settings page's close
// button, the pairing icon, and the information and name panels.
void Scene::layOutButtons()
{
    // Looked up once for the three buttons, and required even if none of the icons is there.
    Atom maker = script::requiredDefinition(m_env, called::classes::ButtonMaker);
    // Makes the icon a square by setting its height and then reading that back as its width: a
    // side of 120 gives 120 by 120. The handler is the name id of a document method, which
    // ui::method binds to the document.
    auto button = [&](Atom icon, double x, double y, double side, uint32_t handler) {
        setNumber(m_env, icon, "height", side);
        setNumber(m_env, icon, "width", number(m_env, icon, "height"));
        setNumber(m_env, icon, "x", x);
        setNumber(m_env, icon, "y", y);
        // The assignments above skip an absent icon by themselves, but MakeButton would be called
        // with a null argument and listen would get a null target.
        if (!present(icon))
            return;
        call(m_env, maker, "MakeButton", {icon});
        ui::listen(m_env, icon, "click", ui::method(m_env, m_document, handler));
    };
    button(part("LibraryMenuIcon"), W(m_env, 88), H(m_env, 9), H(m_env, 12), ids::classes::main::names::LibOpenHandler);
    Atom help = part("HelpIconIn");
    // The frame is chosen before button sizes the icon, because setting width and height scales
    // the content shown at that moment.
    call(m_env, help, "gotoAndStop", {num(m_env, 2)});
    setNumber(m_env, help, "alpha", 0.8);
    button(help, W(m_env, 12), H(m_env, 94), H(m_env, 10), ids::classes::main::names::HelpHandler2);
    Atom names = part("InfoIconIn");
    call(m_env, names, "gotoAndStop", {num(m_env, 1)});
    setNumber(m_env, names, "alpha", 0.8);
    button(names, W(m_env, 88), H(m_env, 94), H(m_env, 10), ids::classes::main::names::InfoHandler);

    // The coordinates are relative to the settings page, so the negative x puts the button to the
    // left of the page's origin. Only its place and size are set here; no click listener is added.
    Atom close = child(m_env, part("MainSetting"), "btnClose");
    setNumber(m_env, close, "x", W(m_env, -38));
    setNumber(m_env, close, "y", H(m_env, 44));
    setNumber(m_env, close, "height", H(m_env, 10));
    setNumber(m_env, close, "width", number(m_env, close, "height"));

    // The pairing icon's click is the mute control of the user's controls,
    // where the document has it; the icon itself takes no touches.
    Atom pairingIcon = part("ZivUruIcon");
    if (present(pairingIcon) && qorex::script::hasProperty(m_env, m_document->atom(), text(m_env, "ZivUruMute")))
        ui::listen(m_env, pairingIcon, "click", get(m_env, m_document->atom(), "ZivUruMute"));
    setNumber(m_env, pairingIcon, "height", H(m_env, 10));
    setNumber(m_env, pairingIcon, "width", number(m_env, pairingIcon, "height"));
    setNumber(m_env, pairingIcon, "x", W(m_env, 50));
    setNumber(m_env, pairingIcon, "y", H(m_env, 9));
    // The click listener above has no effect on touches yet. UpdateIcon turns mouse input on when
    // the link reports a pairing while the icon is on frame 1, and off again when the pairing is
    // gone and the icon is on frame 11.
    setFlag(m_env, pairingIcon, "mouseEnabled", false);
    call(m_env, staticWith(m_env, called::classes::ZivUru, "Open"), "Open", {qorex::kTrueAtom});

    Atom info = part("MainInfoBox");
    setNumber(m_env, info, "x", W(m_env, 50));
    setNumber(m_env, info, "y", H(m_env, 40));
    call(m_env, info, "init");
    Atom label = part("MainNameDisplay");
    setNumber(m_env, label, "x", W(m_env, 50));
    setNumber(m_env, label, "y", H(m_env, 50));
    call(m_env, label, "init");
}

// 21. The instruments: the lid, filter, burner and condenser are strips of
// two pages, twice the screen wide; separator, blender and meter slide in.
void Scene::layOutInstruments()
{
    // The measures shared by all instruments. On a screen 1000 wide, wide is 2000, which makes two
    // pages of 1000 each.
    const double bar = H(m_env, 10), wide = 2 * W(m_env, 100), screen = W(m_env, 100), edge = W(m_env, 0);
    // One unit above the lower edge, so on a screen 800 high the bottom instruments sit at y 799.
    const double bottom = H(m_env, 100) - 1;
    auto place = [&](Atom instrument, double x, double y, double width) {
        if (!isDisplayObject(m_env, instrument))
            return false;
        setNumber(m_env, instrument, "x", x);
        setNumber(m_env, instrument, "y", y);
        call(m_env, instrument, "setDiv", {num(m_env, bar), num(m_env, width), num(m_env, edge), num(m_env, edge)});
        return true;
    };
    auto pages = [&](Atom instrument, int count, int start) {
        call(m_env, instrument, "setPage", {num(m_env, count), num(m_env, start)});
    };
    Atom lid = part("MainCap");
    // The order of the calls differs between instruments: the lid gets its pages before init and
    // draw, the filter gets them last, and the separator is drawn before its init. Keep each
    // sequence as it is when changing one of them.
    if (place(lid, 0, 0, wide)) {
        pages(lid, 2, 0);
        call(m_env, lid, "init", {qorex::kNullObjectAtom});
        call(m_env, lid, "draw");
    }
    setNumber(m_env, part("MainCapCorner"), "x", screen);
    Atom separator = part("MainSeparator");
    if (place(separator, 0, 0, screen)) {
        call(m_env, separator, "draw");
        call(m_env, separator, "init", {text(m_env, "UP")});
    }
    Atom filter = part("MainFilter");
    if (place(filter, 0, 0, wide)) {
        call(m_env, filter, "init", {qorex::kNullObjectAtom});
        call(m_env, filter, "draw");
        pages(filter, 2, 1);
    }
    Atom burner = part("MainBurner");
    if (place(burner, 0, bottom, wide)) {
        call(m_env, burner, "draw");
        pages(burner, 2, 0);
    }
    Atom cooler = part("MainCooler");
    // The strip starts one screen width to the left, which goes with its start page of 1: at a
    // width of 1000 it stands at x -1000, while the burner, starting on page 0, stands at 0.
    if (place(cooler, -screen, bottom, wide)) {
        call(m_env, cooler, "draw");
        pages(cooler, 2, 1);
    }
    Atom blender = part("MainBlender");
    if (place(blender, 0, bottom, screen)) {
        call(m_env, blender, "draw");
        call(m_env, blender, "init", {text(m_env, "DOWN")});
    }
}

// 25. A later run fades the shelf button in; the first run welcomes.
void Scene::chooseRun()
{
    qorex::ClassClosure* saver = script::blockClass(m_env, ids::classes::Saver::names::self);
    const bool begun = qorex::script::toBoolean(m_env, qorex::script::callStatic(m_env, saver, ids::classes::Saver::static_LoadBegin));
    Atom shelfButton = part("LibraryMenuIcon");
    if (begun) {
        if (present(shelfButton)) {
            Atom ease = ui::easing(m_env, ids::classes::None::names::self, ids::classes::None::names::easeNone);
            // Kept in tween1 because UpdateIcon looks there for a fade still playing. The button's
            // alpha starts at 0, which UpdateIcon would otherwise take as a reason to start its
            // own fade-in.
            ids::mainSlots::set_tween1(m_document, ui::newTween(m_env, shelfButton, "alpha", ease, 0, 1, 0.2, true)->atom());
        }
        // UpdateIcon leaves the top icons and the shelf buttons alone while this is zero, so a
        // later run has to set it here for them to work.
        ids::mainStaticSlots::set_isWelcome(m_main, 13);
        return;
    }
    qorex::script::callProperty(m_env, m_document->atom(), ids::classes::main::names::Welcome);
    // The mark is a child of the help button, which build hides a little later, so it is not seen
    // until that button is shown.
    setFlag(m_env, child(m_env, part("HelpIconIn"), "iconNew"), "visible", true);
}

} // namespace lab::main
