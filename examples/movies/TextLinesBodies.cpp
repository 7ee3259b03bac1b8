// TextLines's constructor: after Sprite's, a block of DejaVu Sans at 12
// pixels broken into lines of at most 100 pixels (each added as a child
// below the last), then an edit of the text and the first line made again;
// one console line with the count and the lines' validities.

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/docclass/DocclassScriptBodies.h"
#include "scriptblocks/docclass/classes/TextLines.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptText.h"

#include <string>
#include <vector>

namespace qorex::scriptblocks::docclass {

namespace {

// Builds the text objects from the inside out, font description, format, element, then block,
// because each constructor takes the one before it. The block is then asked for lines until it
// answers null, and every line made is both added to this object and kept in a vector. That vector
// outlives the edit, so the validities printed at the end belong to the lines of the first pass,
// read after the text changed and the first line was remade.
constinit script::Literal kAddChild {"addChild"};
constinit script::Literal kCreateTextLine {"createTextLine"};
constinit script::Literal kRecreateTextLine {"recreateTextLine"};
constinit script::Literal kReplaceText {"replaceText"};
constinit script::Literal kValidity {"validity"};
constinit script::Literal kY {"y"};
constinit script::Literal kTextHeight {"textHeight"};

// Looks the class up by its full name in the current domain and constructs it through script, so
// the arguments must follow the order of the script constructor.
Atom make(script::Env env, coreplayer::PlayerToplevel* top, const char* name, std::initializer_list<Atom> args)
{
    ClassClosure* cls = top->getClassForTypeName(top->currentDomainEnv(), env.core()->strings().newStringUTF8(name));
    return script::construct(env, cls->atom(), args);
}

Atom str(script::Env env, const char* s) { return env.core()->strings().newStringUTF8(s)->toAtom(); }

}

void TextLinesBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    auto* root = coreplayer::DisplayObject::cast(self);
    coreplayer::PlayerToplevel* top = root->playerToplevel();
    Atom description = make(env, top, "zolvo.text.engine.FontDescription", {str(env, "DejaVuSans")});
    Atom format = make(env, top, "zolvo.text.engine.ElementFormat", {description, script::toAtom(env, 12.0)});
    Atom element = make(env, top, "zolvo.text.engine.TextElement",
                        {str(env, "The quick brown fox jumps over the lazy dog, twice."), format});
    Atom block = make(env, top, "zolvo.text.engine.TextBlock", {element});
    std::vector<Atom> lines;
    double y = 0;
    // The first call passes null as the previous line, later calls the line just made, which is
    // how the block knows where to continue. The loop has no other exit than a null answer.
    for (Atom previous = kNullObjectAtom;;) {
        Atom line = script::callProperty(env, block, kCreateTextLine, {previous, script::toAtom(env, 100.0)});
        if (line == kNullObjectAtom)
            break;
        // The height is added before y is set, so the first line sits at its own height, not at 0:
        // heights of 14 and 14 would give y of 14 and 28.
        y += script::toNumber(env, script::getProperty(env, line, kTextHeight));
        script::setProperty(env, line, kY, script::toAtom(env, y));
        script::callProperty(env, self->atom(), kAddChild, {line});
        lines.push_back(line);
        previous = line;
    }
    script::callProperty(env, element, kReplaceText, {script::toAtom(env, int32_t(0)), script::toAtom(env, int32_t(3)),
                                                     str(env, "A")});
    // The guard is needed because front() on an empty vector is undefined. Null again stands for
    // the previous line, as this line has none before it, and the width matches the 100 of the
    // first pass.
    if (!lines.empty())
        script::callProperty(env, block, kRecreateTextLine, {lines.front(), kNullObjectAtom, script::toAtom(env, 100.0)});
    std::string line = "TextLines: lines=" + std::to_string(lines.size());
    for (Atom l : lines)
        line += " " + script::utf8Text(env, script::getProperty(env, l, kValidity));
    root->playerCore()->consoleWriteLine(line);
}

} // namespace qorex::scriptblocks::docclass
