// The settings page and the demonstration panel. The page carries a
// button per tool; a press on one shows that tool's demonstration in the
// panel above the page, which pauses the lab, lowers the frame rate and
// plays until a press on the panel ends it. A press on the page's sheet
// closes the page.

#include "scriptblocks/lab/classes/Au_Reagent_close_auto.h"
#include "scriptblocks/lab/classes/Setting.h"
#include "scriptblocks/lab/classes/VideoShow.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/ui/instruments/InstrumentScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <array>
#include <string>
#include <string_view>

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
namespace ui = ::lab::ui;
namespace in = ::lab::ui::instruments;
using namespace ::lab::ui::instruments::prop;

// The nine tools: the page's button, the handler that shows the
// demonstration, and the demonstration's name, which is also the field of
// the panel that holds its clip.
struct Tool {
    // Looked up by name inside the page's Animation clip, so it has to match the instance name
    // there exactly.
    std::string_view button;
    uint32_t handler;
    // Compared with the name given to VideoShow's Show, case included.
    std::string_view name;
    OxmObject* (*clip)(OxmObject*);
};
using SettingNames = classes::Setting::names;
// The order matters: each press handler below picks its row by a fixed index, so lidHandler uses
// kTools[2], "Lid". Moving or inserting a row means changing those indexes too, or a button would
// show another tool's demonstration.
const std::array<Tool, 9> kTools {{
    {"btnBurner", SettingNames::burnerHandler, "Burner", &VideoShowSlots::get_Burner},
    {"btnMatch", SettingNames::matchHandler, "Match", &VideoShowSlots::get_Match},
    {"btnLid", SettingNames::lidHandler, "Lid", &VideoShowSlots::get_Lid},
    {"btnZivuru", SettingNames::zivuruHandler, "Zivuru", &VideoShowSlots::get_Zivuru},
    {"btnBlender", SettingNames::blenderHandler, "Blender", &VideoShowSlots::get_Blender},
    {"btnSeparator", SettingNames::separatorHandler, "Separator", &VideoShowSlots::get_Separator},
    {"btnCondensor", SettingNames::condensorHandler, "Condensor", &VideoShowSlots::get_Condensor},
    {"btnFilter", SettingNames::filterHandler, "Filter", &VideoShowSlots::get_Filter},
    {"btnMeter", SettingNames::meterHandler, "Meter", &VideoShowSlots::get_Meter},
}};

Atom child(Env env, OxmObject* clip) { return ::lab::script::notNull(env, atomOrNull(clip)); }

// The page never touches the panel itself; it gives the name to main's ShowVideo.
void showVideo(Env env, std::string_view name) { (void)in::callMain(env, called::ShowVideo, {::lab::script::textAtom(env, name)}); }

void setFrameRate(Env env, OxmObject* self, double rate)
{
    // The rate belongs to the stage and so affects the whole program, not just the panel. An
    // object has a stage only while it is on the display list, so the panel must be attached
    // before Show or DisShow runs.
    ui::setNumber(env, ::lab::script::notNull(env, script::getProperty(env, self->atom(), called::stage)), called::frameRate, rate);
}

void eachClip(Env env, OxmObject* self, void (*action)(Env, Atom))
{
    // Every clip goes through child's null check, so the panel needs all nine clips present, not
    // just the one being shown.
    for (const Tool& tool : kTools)
        action(env, child(env, tool.clip(self)));
}

void stopClip(Env env, Atom clip) { script::callProperty(env, clip, called::stop); }
void hideClip(Env env, Atom clip) { in::setVisible(env, clip, false); }
// A demonstration takes no touches: a tap anywhere on the panel reaches
// its back and ends it.
void passTouches(Env env, Atom clip)
{
    script::setProperty(env, clip, called::mouseEnabled, kFalseAtom);
    script::setProperty(env, clip, called::mouseChildren, kFalseAtom);
}

} // namespace

void SettingBodies::instanceInit(Env env, OxmObject* self) { coreplayer::eventbodies::constructBase(env, self, {}); }

void SettingBodies::init(Env env, OxmObject* self)
{
    ui::setNumber(env, self->atom(), kX, ui::W(env, 50));
    ui::setNumber(env, self->atom(), kY, ui::H(env, 50));
    // The close button takes no press of its own; closing hangs on the sheet's mouseDown listener,
    // which Open adds and removes.
    script::setProperty(env, child(env, SettingSlots::get_btnClose(self)), kMouseEnabled, kFalseAtom);
    Atom back = child(env, SettingSlots::get_back(self));
    ui::setNumber(env, back, kWidth, ui::W(env, 100));
    ui::setNumber(env, back, kScaleY, ui::numberOf(env, back, kScaleX));
    // This is measured from the page's own origin, already at H(50), so the sheet's origin lands
    // at H(100), the bottom of the screen.
    ui::setNumber(env, back, kY, ui::H(env, 50));
    Atom animation = child(env, SettingSlots::get_Animation(self));
    ui::setNumber(env, animation, kWidth, ui::W(env, 70));
    ui::setNumber(env, animation, kScaleY, ui::numberOf(env, animation, kScaleX));
    // These listeners stay on for the life of the page; only the sheet's listener comes and goes
    // with opening and closing.
    for (const Tool& tool : kTools)
        ui::listen(env, ::lab::script::notNull(env, ::lab::script::getNamed(env, animation, tool.button)), "mouseDown",
            ui::method(env, self, tool.handler));
}

void SettingBodies::Open(Env env, OxmObject* self, bool open)
{
    Atom back = child(env, SettingSlots::get_back(self));
    // Built afresh on each call, so the removal below relies on ui::method giving an equal closure
    // for the same object and handler.
    Atom mdHandler = ui::method(env, self, SettingNames::mdHandler);
    // Two fades would otherwise pull alpha in opposite directions. It matters most when the page
    // is reopened during its 0.15 second fade-out: left running, that fade would finish, call
    // closed and hide the page just opened.
    ui::stopTween(env, SettingSlots::get_tween1(self));
    if (open) {
        Atom library = in::service(env, mainStaticSlots::get_ReagentLibrary(in::mainClass(env)));
        script::callProperty(env, library, called::Open, {kFalseAtom, kTrueAtom});
        in::playThroughBot(env, classes::Au_Reagent_close_auto::names::self, 1);
        ui::listen(env, back, "mouseDown", mdHandler);
        // The fade is set up before the page is made visible, so that it comes up from alpha 0.
        SettingSlots::set_tween1(self, in::linearFade(env, self->atom(), "alpha", 0, 1, 0.15));
        in::setVisible(env, self->atom(), true);
        Atom icon = in::service(env, mainStaticSlots::get_HelpIconIn(in::mainClass(env)));
        in::setVisible(env, ::lab::script::notNull(env, script::getProperty(env, icon, called::iconNew)), false);
        return;
    }
    // Taken off at once rather than after the fade, so a second press on the fading sheet does not
    // start another close.
    ui::unlisten(env, back, "mouseDown", mdHandler);
    OxmObject* fade = in::linearFade(env, self->atom(), "alpha", 1, 0, 0.15);
    SettingSlots::set_tween1(self, fade);
    in::playThroughBot(env, classes::Au_Reagent_close_auto::names::self, 1);
    // The page stays visible until the fade has finished; hiding it here would cut the fade off.
    ui::listen(env, fade->atom(), "motionFinish", ui::method(env, self, SettingNames::closed));
}

void SettingBodies::closed(Env env, OxmObject* self, OxmObject*) { in::setVisible(env, self->atom(), false); }
void SettingBodies::mdHandler(Env env, OxmObject* self, OxmObject*) { Open(env, self, false); }
void SettingBodies::burnerHandler(Env env, OxmObject*, OxmObject*) { showVideo(env, kTools[0].name); }
void SettingBodies::matchHandler(Env env, OxmObject*, OxmObject*) { showVideo(env, kTools[1].name); }
void SettingBodies::lidHandler(Env env, OxmObject*, OxmObject*) { showVideo(env, kTools[2].name); }
void SettingBodies::zivuruHandler(Env env, OxmObject*, OxmObject*) { showVideo(env, kTools[3].name); }
void SettingBodies::blenderHandler(Env env, OxmObject*, OxmObject*) { showVideo(env, kTools[4].name); }
void SettingBodies::separatorHandler(Env env, OxmObject*, OxmObject*) { showVideo(env, kTools[5].name); }
void SettingBodies::condensorHandler(Env env, OxmObject*, OxmObject*) { showVideo(env, kTools[6].name); }
void SettingBodies::filterHandler(Env env, OxmObject*, OxmObject*) { showVideo(env, kTools[7].name); }
void SettingBodies::meterHandler(Env env, OxmObject*, OxmObject*) { showVideo(env, kTools[8].name); }

// The clips start stopped and hidden: the panel's hidden state, which a
// demonstration's end returns to.
void VideoShowBodies::instanceInit(Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    // A hidden clip still advances its frames, so each one is stopped as well as hidden.
    eachClip(env, self, &stopClip);
    eachClip(env, self, &hideClip);
    eachClip(env, self, &passTouches);
}

// Shows the panel with the clip called name and pauses the lab through main's Running flag.
// DisShow is its counterpart and restores both that flag and the frame rate, so the two should be
// called in pairs.
void VideoShowBodies::Show(Env env, OxmObject* self, String* name)
{
    mainStaticSlots::set_Running(in::mainClass(env), false);
    in::setVisible(env, self->atom(), true);
    // If the panel is still fading out, stopping that fade keeps tend from hiding the panel and
    // its clips during the new demonstration.
    ui::stopTween(env, VideoShowSlots::get_tween1(self));
    VideoShowSlots::set_tween1(self, in::linearFade(env, self->atom(), "alpha", 0, 1, 0.2));
    const std::string wanted = ::lab::script::utf8(name);
    for (const Tool& tool : kTools) {
        // A name that matches no row starts no clip, yet the panel still opens and a press on it
        // still ends it.
        if (tool.name != wanted)
            continue;
        Atom clip = child(env, tool.clip(self));
        in::setVisible(env, clip, true);
        // Frames count from 1, so playback starts just past the clip's first frame.
        script::callProperty(env, clip, called::gotoAndPlay, {script::toAtom(env, int32_t(2))});
    }
    setFrameRate(env, self, 25);
    ui::listen(env, child(env, VideoShowSlots::get_back(self)), "mouseDown", ui::method(env, self, classes::VideoShow::names::mdHandler));
}

// Ends a demonstration in two steps: the lab resumes and the clips freeze at once, while the panel
// and its stopped picture stay visible for the 0.2 second fade. tend then hides them.
void VideoShowBodies::DisShow(Env env, OxmObject* self)
{
    mainStaticSlots::set_Running(in::mainClass(env), true);
    ui::stopTween(env, VideoShowSlots::get_tween1(self));
    OxmObject* fade = in::linearFade(env, self->atom(), "alpha", 1, 0, 0.2);
    VideoShowSlots::set_tween1(self, fade);
    ui::listen(env, fade->atom(), "motionFinish", ui::method(env, self, classes::VideoShow::names::tend));
    eachClip(env, self, &stopClip);
    setFrameRate(env, self, 45);
}

void VideoShowBodies::tend(Env env, OxmObject* self, OxmObject*)
{
    // Hides all the clips rather than just the one played, so the panel needs no record of which
    // it was and is ready for the next Show.
    eachClip(env, self, &hideClip);
    in::setVisible(env, self->atom(), false);
}

void VideoShowBodies::mdHandler(Env env, OxmObject* self, OxmObject*) { DisShow(env, self); }

} // namespace qorex::scriptblocks::lab
