// Letterph and ReagentName on the typed layer: the shelf's letter tile,
// square on the screen width, fading in and out (the last call wins); and
// the name label's two centred text fields sized to the screen width.

#include "scriptblocks/lab/classes/Letterph.h"
#include "scriptblocks/lab/classes/ReagentName.h"
#include "scriptblocks/lab/classes/Regular.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/ui/basic/UiScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "scriptblocks/player/ids/TextFormatIds.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

namespace qorex::scriptblocks::lab {

namespace {
using script::Env;
namespace ui = ::lab::ui;
using namespace ::lab::script::display;

void fade(Env env, OxmObject* self, double to, double seconds)
{
    // The running tween is stopped before alpha is read; otherwise two tweens would write alpha in
    // turn. A close that interrupts open at 0.6 fades from 0.6 to 0 and still takes its full 0.5
    // s.
    ui::stopTween(env, LetterphSlots::get_tween1(self));
    const double from = ui::numberOf(env, self->atom(), kAlpha);
    LetterphSlots::set_tween1(self, ui::newTween(env, self->atom(), "alpha", ui::easing(env, classes::Regular::names::self, classes::Regular::names::easeOut), from, to, seconds, true));
}
} // namespace

void LetterphBodies::instanceInit(Env env, OxmObject* self, String* letter)
{
    // The base is constructed before any display property of the tile is set.
    coreplayer::eventbodies::constructBase(env, self, {});
    const double side = ui::W(env, 8);
    ui::setNumber(env, self->atom(), kWidth, side);
    ui::setNumber(env, self->atom(), kHeight, side);
    script::setProperty(env, ::lab::script::notNull(env, LetterphSlots::get_txtLetter(self))->atom(), called::text, script::toAtom(env, letter));
    // The tile starts fully transparent, so it stays unseen until open fades it in.
    ui::setNumber(env, self->atom(), kAlpha, 0);
}

void LetterphBodies::open(Env env, OxmObject* self) { fade(env, self, 1, 0.2); }

void LetterphBodies::close(Env env, OxmObject* self) { fade(env, self, 0, 0.5); }

void ReagentNameBodies::init(Env env, OxmObject* self)
{
    // Both fields share one format object. As a default format it governs text set afterwards, so
    // init belongs before the names are filled in.
    Atom format = ::lab::script::playerInstance(env, player::classes::TextFormat::id);
    ui::setNumber(env, format, called::size, ui::W(env, 3));
    for (OxmObject* field : {ReagentNameSlots::get_txtName(self), ReagentNameSlots::get_txtName2(self)}) {
        Atom f = ::lab::script::notNull(env, field)->atom();
        script::setProperty(env, f, called::defaultTextFormat, format);
        // Centre auto-sizing grows a field equally to both sides, which keeps names of different
        // lengths centred on the same point.
        script::setProperty(env, f, called::autoSize, ::lab::script::textAtom(env, "center"));
    }
    // The label itself is then no target for the mouse.
    script::setProperty(env, self->atom(), kMouseEnabled, kFalseAtom);
}

} // namespace qorex::scriptblocks::lab
