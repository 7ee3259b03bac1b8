// TextMirrors's constructor: after Sprite's, a line of DejaVu Sans at 24
// pixels from a group of "Hello " (mirror "first") and "world" (mirror
// "second"), placed at (20, 100) and added as a child; each mirror gets
// the logger of its name for the mouse events. One console line gives the
// regions' stage rectangles: "TextMirrors: first=L,T,R,B second=L,T,R,B".

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/docclass/DocclassScriptBodies.h"
#include "scriptblocks/docclass/classes/TextMirrors.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/events/event/EventObject.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptText.h"

#include <cmath>
#include <string>

namespace qorex::scriptblocks::docclass {

namespace {

// Builds two text elements that share one format but carry different event dispatchers as mirrors,
// joins them in a group and makes a single line from it. Mouse listeners go on the dispatchers,
// not on the line, so the mirror name in a log entry tells which element's dispatcher received the
// event. After setup, control returns only through logFirst and logSecond, which both hand their
// event to log. The regions are read once, at construction, for the console line with the
// rectangles.
constinit script::Literal kAddChild {"addChild"};
constinit script::Literal kAddEventListener {"addEventListener"};
constinit script::Literal kCreateTextLine {"createTextLine"};
constinit script::Literal kEventMirror {"eventMirror"};
constinit script::Literal kMirrorRegions {"mirrorRegions"};
constinit script::Literal kBounds {"bounds"};
constinit script::Literal kX {"x"};
constinit script::Literal kY {"y"};
constinit script::Literal kWidth {"width"};
constinit script::Literal kHeight {"height"};

// Used twice, to place the line and to turn its region bounds into stage coordinates, so both uses
// move together when these change.
constexpr double kLineX = 20;
constexpr double kLineY = 100;
// Both mirrors get a listener for each of these types, twelve in all; a type added here is logged
// for both without further changes.
constexpr const char* kMouseTypes[] = {"mouseMove", "mouseOver", "mouseOut", "mouseDown", "mouseUp", "click"};

Atom make(script::Env env, coreplayer::PlayerToplevel* top, const char* name, std::initializer_list<Atom> args)
{
    ClassClosure* cls = top->getClassForTypeName(top->currentDomainEnv(), env.core()->strings().newStringUTF8(name));
    return script::construct(env, cls->atom(), args);
}

Atom str(script::Env env, const char* s) { return env.core()->strings().newStringUTF8(s)->toAtom(); }

// Goes through script's number conversion, so a property held as an integer reads as a double too.
double number(script::Env env, Atom object, const script::Literal& name)
{
    return script::toNumber(env, script::getProperty(env, object, name));
}

// The rectangle of region 'index' on the stage, whole pixels inward.
std::string stageRectangle(script::Env env, Atom regions, int32_t index)
{
    // The index is not checked against the vector's length here; the caller asks for 0 and 1,
    // counting on one region for each of the two mirrors, in the group's order.
    Atom region = ObjectVectorObject::fromAtom(regions)->getUintProperty(uint32_t(index));
    Atom bounds = script::getProperty(env, region, kBounds);
    // The bounds are taken as relative to the line, so the line's position is added. No offset of
    // the object holding the line is counted, so the result is a stage position while that object
    // sits at the origin.
    const double x = number(env, bounds, kX) + kLineX, y = number(env, bounds, kY) + kLineY;
    // Left and top round up, right and bottom round down, so the printed edges never lie outside
    // the region. With a local x of 0.5 and a width of 60.2, x is 20.5 and prints as 21, and the
    // right edge of 80.7 prints as 80.
    return std::to_string(int(std::ceil(x))) + "," + std::to_string(int(std::ceil(y))) + ","
           + std::to_string(int(std::floor(x + number(env, bounds, kWidth)))) + ","
           + std::to_string(int(std::floor(y + number(env, bounds, kHeight))));
}

const char* kindOf(OxmObject* object)
{
    if (!object)
        return "null";
    // Any display object is reported as "line", not just a text line; an object that fails the
    // cast, such as a plain dispatcher, is "other".
    return coreplayer::DisplayObject::cast(object) ? "line" : "other";
}

void log(script::Env env, OxmObject* argument, const char* mirror)
{
    // The cast gives null both for a null argument and for an object of another type, and either
    // way nothing is logged.
    auto* event = dynamic_cast<coreplayer::EventObject*>(argument);
    if (!event)
        return;
    auto* top = static_cast<coreplayer::PlayerToplevel*>(event->toplevel());
    // Read by name as a public property because it is not a member of the base event type used
    // here; a value that is not an object is then printed as "null".
    Atom related = top->getPublicProperty(event->atom(), event->core()->strings().internConstantString("relatedObject"));
    top->playerCore()->consoleWriteLine(std::string("mirror ") + mirror + ": " + script::utf8Text(env, event->get_type()->toAtom())
                                        + " target=" + kindOf(event->target()) + " related="
                                        + kindOf(isObjectAtom(related) ? atomPointer<OxmObject>(related) : nullptr));
}

} // namespace

void TextMirrorsBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    auto* root = coreplayer::DisplayObject::cast(self);
    coreplayer::PlayerToplevel* top = root->playerToplevel();
    Atom description = make(env, top, "zolvo.text.engine.FontDescription", {str(env, "DejaVuSans")});
    Atom format = make(env, top, "zolvo.text.engine.ElementFormat", {description, script::toAtom(env, 24.0)});
    Atom first = make(env, top, "zolvo.events.EventDispatcher", {});
    Atom second = make(env, top, "zolvo.events.EventDispatcher", {});
    // The third argument ties the element to its mirror; the format is shared, so both parts of
    // the line look alike.
    Atom hello = make(env, top, "zolvo.text.engine.TextElement", {str(env, "Hello "), format, first});
    Atom world = make(env, top, "zolvo.text.engine.TextElement", {str(env, "world"), format, second});
    auto* vectors = static_cast<VectorClass*>(top->getBuiltinClass(BuiltinClassId::Vector));
    ClassClosure* contentClass = top->getClassForTypeName(top->currentDomainEnv(),
                                                          env.core()->strings().newStringUTF8("zolvo.text.engine.ContentElement"));
    // The vector is typed to the elements' base class and starts empty; the splice then inserts
    // two values at index 0 and removes none, leaving "Hello " before "world".
    Atom elements = vectors->newVector(contentClass, 0)->atom();
    const Atom both[2] = {hello, world};
    ObjectVectorObject::fromAtom(elements)->spliceValues(0, 0, 2, both);
    Atom group = make(env, top, "zolvo.text.engine.GroupElement", {elements});
    Atom block = make(env, top, "zolvo.text.engine.TextBlock", {group});
    Atom line = script::callProperty(env, block, kCreateTextLine, {kNullObjectAtom, script::toAtom(env, 500.0)});
    // Without a line there is nothing to place or listen to, so construction ends with no
    // listeners added and no console line.
    if (line == kNullObjectAtom)
        return;
    script::setProperty(env, line, kX, script::toAtom(env, kLineX));
    script::setProperty(env, line, kY, script::toAtom(env, kLineY));
    script::callProperty(env, self->atom(), kAddChild, {line});
    // The loggers are fetched as script properties of this object, which yields function values
    // that addEventListener can take; one value serves all six types.
    Atom logFirst = script::getProperty(env, self->atom(), classes::TextMirrors::names::logFirst);
    Atom logSecond = script::getProperty(env, self->atom(), classes::TextMirrors::names::logSecond);
    for (const char* type : kMouseTypes) {
        script::callProperty(env, first, kAddEventListener, {str(env, type), logFirst});
        script::callProperty(env, second, kAddEventListener, {str(env, type), logSecond});
    }
    Atom regions = script::getProperty(env, line, kMirrorRegions);
    // The listeners are already in place at this point, so mouse events can still be logged even
    // when no rectangles are printed.
    if (regions == kNullObjectAtom)
        return;
    root->playerCore()->consoleWriteLine("TextMirrors: first=" + stageRectangle(env, regions, 0)
                                         + " second=" + stageRectangle(env, regions, 1));
}

void TextMirrorsBodies::logFirst(script::Env env, OxmObject*, OxmObject* event) { log(env, event, "first"); }

void TextMirrorsBodies::logSecond(script::Env env, OxmObject*, OxmObject* event) { log(env, event, "second"); }

} // namespace qorex::scriptblocks::docclass
