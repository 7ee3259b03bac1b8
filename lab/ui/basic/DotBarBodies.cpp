// DotBar on the typed layer: one dot per page, the current one opaque,
// centred on the bar's origin; a click when the highlighted page changes.

#include "scriptblocks/lab/classes/Au_Reagent_close_auto.h"
#include "scriptblocks/lab/classes/DotBar.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/ui/basic/UiScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/objects/OxmObject.h"

namespace qorex::scriptblocks::lab {

namespace {
using script::Env;
namespace ui = ::lab::ui;
} // namespace

void DotBarBodies::instanceInit(Env env, OxmObject* self) { coreplayer::eventbodies::constructBase(env, self, {}); }

// The sound and the stored index change only when the highlighted page differs from the last call,
// while the dots are redrawn on every call. The scroller can therefore call this at each step of a
// move and still get one click per page change.
void DotBarBodies::updatePosition(Env env, OxmObject* self, double total, double current)
{
    if (current != DotBarSlots::get_which(self)) {
        ui::playAsset(env, classes::Au_Reagent_close_auto::names::self);
        DotBarSlots::set_which(self, current);
    }
    script::callProperty(env, script::getProperty(env, self->atom(), called::graphics), called::clear);
    const double spacing = ui::W(env, 5);
    // Half the row lies on either side of x = 0: four dots stand at -7.5, -2.5, 2.5 and 7.5 per
    // cent of the screen width.
    const double first = (total - 1) * spacing * -0.5;
    // The match is exact, so a fractional or out-of-range current leaves every dot faint, and a
    // total of 0 leaves the bar empty.
    for (double m = 0; m < total; ++m)
        drawDot(env, self, first + m * spacing, m == current);
}

void DotBarBodies::drawDot(Env env, OxmObject* self, double x, bool active)
{
    Atom graphics = script::getProperty(env, self->atom(), called::graphics);
    script::callProperty(env, graphics, called::lineStyle, {ui::number(env, 1), ui::number(env, 0), ui::number(env, 0)});
    script::callProperty(env, graphics, called::beginFill, {ui::number(env, 0xFFFFFF), ui::number(env, active ? 1 : 0.4)});
    script::callProperty(env, graphics, called::drawCircle, {ui::number(env, x), ui::number(env, 0), ui::number(env, ui::H(env, 0.2))});
    script::callProperty(env, graphics, called::endFill);
}

} // namespace qorex::scriptblocks::lab
