#pragma once
// What the instruments share: the document's registry by name, visibility
// and position writes, the grip strips they are dragged by, the swipe
// sound every few pixels of travel, the fades of the mouth's rim lines and
// the sounds played through SoundBot.

#include "lab/model/liquid/LiquidScript.h"
#include "lab/ui/basic/UiScript.h"

#include <cstdint>

namespace lab::ui::instruments {

// The display properties every instrument writes.
namespace prop {
using ::lab::script::display::kAddChild;
using ::lab::script::display::kAlpha;
using ::lab::script::display::kHeight;
using ::lab::script::display::kMouseChildren;
using ::lab::script::display::kMouseEnabled;
using ::lab::script::display::kScaleX;
using ::lab::script::display::kScaleY;
using ::lab::script::display::kVisible;
using ::lab::script::display::kWidth;
using ::lab::script::display::kX;
using ::lab::script::display::kY;
} // namespace prop

using ::lab::liquid::mainClass;
// A static field of main that holds an instrument or a layer; TypeError
// 1009 when it is empty.
Atom service(Env env, Atom field);

void setVisible(Env env, Atom object, bool visible);
bool flag(Env env, Atom object, const Literal& name);
double xOf(Env env, OxmObject* self);
double yOf(Env env, OxmObject* self);

// The invisible strip a touch container is dragged by: one rectangle,
// filled white at alpha 0, with an invisible hairline.
OxmObject* gripStrip(Env env, double x, double y, double width, double height);

// True, with 'lastx' moved on, when the strip has travelled more than
// 'gap' since the last swipe sound; the caller then plays it.
bool swipeDue(double x, double& lastx, double gap);

// SoundBot.play(new <soundClass>(), volume): soundClass is the block's pool
// name of an Au_ class.
void playThroughBot(Env env, uint32_t soundClass, double volume);
void playSound(Env env, OxmObject* sound, double volume);

// The rim lines of main.MainCapCorner fade from 'from' to 'to' over 0.3 s
// (one tween per corner, returned in order left, right), and its backings
// take 'backAlpha'.
struct RimFades {
    OxmObject* left = nullptr;
    OxmObject* right = nullptr;
};
RimFades fadeRims(Env env, double from, double to, double backAlpha);

// The vessel's contents and its bottom corners stand 'lift' pixels from
// their rest (negative: higher on screen).
void liftVessel(Env env, double lift);

// A linear fade of 'prop' from 'from' to 'to' over 'seconds'.
OxmObject* linearFade(Env env, Atom target, const char* prop, double from, double to, double seconds);

// The document's static 'name' called with 'args' by name: the operations
// of main reached at run time.
Atom callMain(Env env, const Literal& name, qorex::script::Args args = {});

} // namespace lab::ui::instruments
