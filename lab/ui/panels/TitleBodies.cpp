// NameDisplay, Title and popUp on the typed layer: the name label in the
// middle of the screen, the shelf's page title and the chemical card. Each
// takes no touches; the title and the card show the frame of their words
// in the interface language, and the fields start empty in a size of the
// screen's height.

#include "scriptblocks/lab/classes/Loc.h"
#include "scriptblocks/lab/classes/NameDisplay.h"
#include "scriptblocks/lab/classes/Title.h"
#include "scriptblocks/lab/classes/popUp.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/ui/basic/UiScript.h"
#include "lab/ui/panels/PanelScript.h"
#include "scriptblocks/player/ids/TextFormatIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
namespace ui = ::lab::ui;
namespace panel = ::lab::panels;
using namespace ::lab::script::display;

void ignoreTouches(Env env, OxmObject* self)
{
    script::setProperty(env, self->atom(), kMouseEnabled, kFalseAtom);
    script::setProperty(env, self->atom(), kMouseChildren, kFalseAtom);
}

// The words clip shows the frame labelled with the interface language.
void showLanguage(Env env, OxmObject* words)
{
    String* language = LocStaticSlots::get_LG(::lab::script::blockClass(env, classes::Loc::names::self));
    script::callProperty(env, ::lab::script::notNull(env, words)->atom(), called::gotoAndStop, {script::toAtom(env, language)});
}

// An empty centred line of 'size' pixels.
void emptyLine(Env env, OxmObject* field, double size, bool wrap)
{
    Atom f = ::lab::script::notNull(env, field)->atom();
    Atom format = ::lab::script::playerInstance(env, player::classes::TextFormat::id);
    ui::setNumber(env, format, called::size, size);
    panel::setTextFormat(env, f, format);
    panel::setLayout(env, f, "center", wrap, wrap);
    panel::setText(env, f, "");
}

} // namespace

void NameDisplayBodies::init(Env env, OxmObject* self)
{
    emptyLine(env, NameDisplaySlots::get_txtName(self), ui::H(env, 3), false);
    ignoreTouches(env, self);
}

void TitleBodies::init(Env env, OxmObject* self)
{
    showLanguage(env, TitleSlots::get_movTxt(self));
    ignoreTouches(env, self);
}

void popUpBodies::init(Env env, OxmObject* self)
{
    showLanguage(env, popUpSlots::get_movTxt(self));
    emptyLine(env, popUpSlots::get_txtName(self), ui::H(env, 3), false);
    emptyLine(env, popUpSlots::get_txtInfo(self), ui::H(env, 2), true);
    ui::setNumber(env, self->atom(), kX, ui::W(env, 50));
    ui::setNumber(env, self->atom(), kY, ui::H(env, 50));
    ignoreTouches(env, self);
}

} // namespace qorex::scriptblocks::lab
