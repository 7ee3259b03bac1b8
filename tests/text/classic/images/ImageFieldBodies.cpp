// ImageFieldRoot: two wrapped HTML fields. "wrapped" (300 x 200 at the
// origin) floats app:/red.png, a 40 x 20 image of no given size, at its
// right edge beside a paragraph; "sized" (at y 220) shows the same file
// stretched to a given 80 x 40 at its left. Each field's "change" logs
// "change <name>"; frames 3 and 4 log the image objects, their masks and
// the fields' line counts; frame 4 deletes the first field's placeholder.
// The loads start in the constructor and wait in the player's URL stream
// queue until the frame's scripts have run, so the images are in place
// from frame 3 on.

#include "scriptblocks/imagefield/classes/ImageFieldRoot.h"
#include "scriptblocks/imagefield/ImagefieldScriptBodies.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "scriptblocks/player/ids/TextFieldIds.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::imagefield {

namespace {

namespace ids = scriptblocks::player::classes;

// The cast relies on these bodies running in the player's own core. The movie test compares the
// whole log as one text, so a change in wording, spacing or order here has to be made there as
// well.
void log(script::Env env, const std::string& line) { static_cast<coreplayer::PlayerOxmCore*>(env.core())->consoleWriteLine(line); }

Atom str(script::Env env, const char* s) { return env.core()->strings().newStringUTF8(s)->toAtom(); }

// Converts by the script's own rules, so a number logs as script would print it and the Loader as
// "[object Loader]". The result is a copy of its own, since the UTF-8 copy ends with this
// function.
std::string text(script::Env env, Atom value)
{
    StringUtf8Copy copy(env.core()->atomToString(value));
    return std::string(copy.data(), size_t(copy.length()));
}

Atom get(script::Env env, Atom object, const char* name) { return script::getProperty(env, object, script::Literal {name}); }
void put(script::Env env, Atom object, const char* name, Atom value) { script::setProperty(env, object, script::Literal {name}, value); }

Atom newField(script::Env env, double y, const char* html)
{
    // The argument count is 0; the single element of argv is the class itself, in the receiver's
    // place ahead of the arguments.
    ClassClosure* cls = static_cast<coreplayer::PlayerToplevel*>(env.toplevel())->playerClass(ids::TextField::id);
    Atom argv[1] = {cls->atom()};
    const Atom field = cls->construct(0, argv);
    put(env, field, "y", script::toAtom(env, y));
    put(env, field, "width", script::toAtom(env, 300));
    put(env, field, "height", script::toAtom(env, 200));
    put(env, field, "multiline", kTrueAtom);
    put(env, field, "wordWrap", kTrueAtom);
    // Set last: the size, multiline and wordWrap are then in force when the text is laid out, so
    // the line count logged in the constructor is already the wrapped one.
    put(env, field, "htmlText", str(env, html));
    return field;
}

void logField(script::Env env, const char* name, Atom field)
{
    log(env, std::string(name) + " lines " + text(env, get(env, field, "numLines")));
    // Both fields give their image the id "pic", and the lookup is made on the field, so each
    // finds its own. Nothing comes back once the image's placeholder has been deleted from the
    // text.
    const Atom image = script::callProperty(env, field, script::Literal {"getImageReference"}, {str(env, "pic")});
    if (isNullOrUndefinedAtom(image)) {
        log(env, std::string(name) + " image none");
        return;
    }
    std::string line = std::string(name) + " image " + text(env, image);
    for (const char* property : {"x", "y", "width", "height", "scaleX", "scaleY"})
        line += std::string(" ") + property + "=" + text(env, get(env, image, property));
    log(env, line);
    const Atom mask = get(env, image, "mask");
    // The mask arrives with the loaded image, so the call from the constructor ends here.
    if (isNullOrUndefinedAtom(mask)) {
        log(env, std::string(name) + " mask none");
        return;
    }
    line = std::string(name) + " mask " + text(env, mask);
    for (const char* property : {"x", "y", "width", "height"})
        line += std::string(" ") + property + "=" + text(env, get(env, mask, property));
    log(env, line);
}

}

void ImageFieldRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom root = self->atom();
    // Once loaded, the image stands at x = 300 - 40 - 4 = 256 and y = 2 + 4 = 6, from the field's
    // width, the image's width and the two spacings.
    const Atom wrapped = newField(env, 0,
        "<img src='app:/red.png' id='pic' align='right' hspace='4' vspace='4'>"
        "Words that wrap beside the image until the text passes its bottom, and then run the whole width of the "
        "field: the lines after the image are longer than those beside it.");
    // At y 220 the field starts 20 below the end of the first one, so their pictures cannot
    // overlap. The 40 x 20 file shown at 80 x 40 logs a scale of 2 both ways.
    const Atom sized = newField(env, 220, "<img src='app:/red.png' id='pic' width='80' height='40' hspace='0' vspace='0'>Stretched.");
    ImageFieldRootSlots::set_wrapped(self, wrapped);
    ImageFieldRootSlots::set_sized(self, sized);
    // Read from the root so that the listener runs with this root as self, whose slots it compares
    // the event's target with.
    const Atom changed = get(env, root, "changed");
    // The text was set before the listeners are added, but no change is missed, as the loads
    // finish after the constructor is done.
    for (Atom field : {wrapped, sized}) {
        script::callProperty(env, field, script::Literal {"addEventListener"}, {str(env, "change"), changed});
        script::callProperty(env, root, script::Literal {"addChild"}, {field});
    }
    script::callProperty(env, root, script::Literal {"addEventListener"}, {str(env, "enterFrame"), get(env, root, "frame")});
    logField(env, "wrapped", wrapped);
}

void ImageFieldRootBodies::changed(script::Env env, OxmObject* self, OxmObject* event)
{
    const Atom target = get(env, event->atom(), "target");
    // Any target other than the first field is logged as "sized", which holds because the listener
    // is added to these two fields alone.
    log(env, std::string("change ") + (target == ImageFieldRootSlots::get_wrapped(self) ? "wrapped" : "sized") + " lines "
        + text(env, get(env, target, "numLines")));
}

void ImageFieldRootBodies::frame(script::Env env, OxmObject* self, OxmObject*)
{
    // Stored before anything is logged, so the number rises by one with each event and the steps
    // for frames 3 and 4 each run once.
    const int32_t n = ImageFieldRootSlots::get_frames(self) + 1;
    ImageFieldRootSlots::set_frames(self, n);
    log(env, "frame " + std::to_string(n));
    const Atom wrapped = ImageFieldRootSlots::get_wrapped(self);
    if (n == 3) {
        logField(env, "wrapped", wrapped);
        logField(env, "sized", ImageFieldRootSlots::get_sized(self));
    }
    if (n == 4) {
        // The img tag comes first in the text, so its placeholder is character 0. Replacing 0 to 1
        // with nothing removes it, and the log that follows finds no image.
        script::callProperty(env, wrapped, script::Literal {"replaceText"}, {script::toAtom(env, 0), script::toAtom(env, 1), str(env, "")});
        logField(env, "wrapped", wrapped);
    }
}

} // namespace qorex::scriptblocks::imagefield
