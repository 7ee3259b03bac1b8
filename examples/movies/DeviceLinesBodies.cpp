// DeviceLines's constructor: after Sprite's, one TextLine per row of the
// table below (Liberation Sans, by its PostScript name), each placed with
// its baseline at the row's point; then a line turned a quarter and one
// stretched to twice its size. One console line with the lines' widths.

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/docclass/DocclassScriptBodies.h"
#include "scriptblocks/docclass/classes/DeviceLines.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptText.h"

#include <cmath>
#include <string>

namespace qorex::scriptblocks::docclass {

namespace {

// Turns a fixed table of rows into text lines on the sprite and reports their rounded widths. For
// each row the script objects are built from the inside out: format, element, block, then the line
// that the block creates. Properties of the format and block are set before the step that uses
// them, and position and scale go on the finished line. The widths gather in one string, written
// after the last row.
constinit script::Literal kAddChild {"addChild"};
constinit script::Literal kColor {"color"};
constinit script::Literal kCreateTextLine {"createTextLine"};
constinit script::Literal kLineRotation {"lineRotation"};
constinit script::Literal kScaleX {"scaleX"};
constinit script::Literal kScaleY {"scaleY"};
constinit script::Literal kTextWidth {"textWidth"};
constinit script::Literal kX {"x"};
constinit script::Literal kY {"y"};

// Numbers are doubles because they go to script::toAtom as they stand; 0xcc0000 becomes 13369344.
// A null rotation leaves the block's own setting untouched, and scale applies to both axes.
struct Row {
    const char* text;
    double size;
    double color;
    double x, baseline;
    const char* rotation;
    double scale;
};

// The first three rows are the ones the reference pictures show (see
// tests/tools/qvxrun/references/make-device-lines.sh).
constexpr Row kRows[] = {
    {"Device glyphs 20 px", 20, 0x000000, 10, 30, nullptr, 1},
    {"Red at 28 pixels", 28, 0xcc0000, 10, 75, nullptr, 1},
    {"Blue, 16 px: fox & dog", 16, 0x0033cc, 10, 110, nullptr, 1},
    {"Turned", 18, 0x006600, 360, 10, "rotate90", 1},
    {"Stretched", 14, 0x000000, 10, 180, nullptr, 2},
};

// Looks the class up by its qualified name in the current domain environment, then constructs it
// with args in the order given.
Atom make(script::Env env, coreplayer::PlayerToplevel* top, const char* name, std::initializer_list<Atom> args)
{
    ClassClosure* cls = top->getClassForTypeName(top->currentDomainEnv(), env.core()->strings().newStringUTF8(name));
    return script::construct(env, cls->atom(), args);
}

Atom str(script::Env env, const char* s) { return env.core()->strings().newStringUTF8(s)->toAtom(); }

} // namespace

void DeviceLinesBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    auto* root = coreplayer::DisplayObject::cast(self);
    coreplayer::PlayerToplevel* top = root->playerToplevel();
    // One description serves every row, since only size and colour differ, and those belong to the
    // format made inside the loop.
    Atom description = make(env, top, "zolvo.text.engine.FontDescription", {str(env, "LiberationSans")});
    std::string widths = "DeviceLines:";
    for (const Row& row : kRows) {
        Atom format = make(env, top, "zolvo.text.engine.ElementFormat", {description, script::toAtom(env, row.size)});
        script::setProperty(env, format, kColor, script::toAtom(env, row.color));
        Atom element = make(env, top, "zolvo.text.engine.TextElement", {str(env, row.text), format});
        Atom block = make(env, top, "zolvo.text.engine.TextBlock", {element});
        // Has to come before createTextLine, as the line is laid out with the rotation its block
        // has at that moment.
        if (row.rotation)
            script::setProperty(env, block, kLineRotation, str(env, row.rotation));
        // The null previous line asks for the first line of the block, and 1000 is the width it
        // may fill.
        Atom line = script::callProperty(env, block, kCreateTextLine, {kNullObjectAtom, script::toAtom(env, 1000.0)});
        // A row without a line adds neither a child nor a number, so the later widths move up one
        // place in the console line.
        if (line == kNullObjectAtom)
            continue;
        script::setProperty(env, line, kX, script::toAtom(env, row.x));
        // A text line has its origin on the baseline, so the row's baseline serves directly as y,
        // with no ascent to add.
        script::setProperty(env, line, kY, script::toAtom(env, row.baseline));
        script::setProperty(env, line, kScaleX, script::toAtom(env, row.scale));
        script::setProperty(env, line, kScaleY, script::toAtom(env, row.scale));
        script::callProperty(env, self->atom(), kAddChild, {line});
        // Rounds to the nearest whole number, where a plain cast would cut off the fraction: 151.6
        // gives 152, not 151.
        widths += " " + std::to_string(int(std::lround(script::toNumber(env, script::getProperty(env, line, kTextWidth)))));
    }
    root->playerCore()->consoleWriteLine(widths);
}

} // namespace qorex::scriptblocks::docclass
