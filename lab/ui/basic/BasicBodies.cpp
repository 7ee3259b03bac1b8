// Window, Object3D, ButtonMaker and Div on the typed layer.

#include "scriptblocks/lab/classes/ButtonMaker.h"
#include "scriptblocks/lab/classes/Div.h"
#include "scriptblocks/lab/classes/Object3D.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/support/LabScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::script::blockClass;
using ::lab::script::textAtom;
using script::Env;
using script::Literal;

using namespace ::lab::script::display;

// A stage size of 0 (no size yet) answers 1000 whatever the percentage.
double screenPart(Env env, ClassClosure* window, const Literal& side, double percent)
{
    // The side is read from the stage on each call, so a changed size takes effect at once. A side
    // of 750 at 50 percent gives 375.
    const double size = script::toNumber(env, script::getProperty(env, atomOrNull(WindowStaticSlots::get__stage(window)), side));
    return size != 0 ? size * percent / 100 : 1000;
}

// The device class by the exact full-screen height: the size factor and the resolution divisor.
struct DeviceClass {
    double height;
    double dev;
    double res;
};
constexpr DeviceClass kDevices[] = {{2208, 1, 10000}, {1334, 0.8, 13894.0 / 3}, {1136, 0.5, 3944}};
// The height of 0 is never compared; this entry is only the fallback of deviceOf.
constexpr DeviceClass kOtherDevice {0, 0.4, 10000.0 / 3};

const DeviceClass& deviceOf(Env env, ClassClosure* window)
{
    // 100 percent gives the whole height, and whole numbers of this size survive the
    // multiplication and division exactly, so == is reliable. A stage without a size answers 1000,
    // matches no entry and gets kOtherDevice.
    const double height = WindowBodies::static_getHeight(env, window, 100);
    for (const DeviceClass& device : kDevices)
        if (height == device.height)
            return device;
    return kOtherDevice;
}

void listen(Env env, Atom target, const char* type, Atom listener)
{
    script::callProperty(env, target, called::addEventListener, {textAtom(env, type), listener});
}

// The event's target is the innermost object touched, which may be a child of the object that
// carries the listener.
void setTargetAlpha(Env env, OxmObject* event, double alpha)
{
    script::setProperty(env, script::getProperty(env, atomOrNull(event), called::target), kAlpha, script::toAtom(env, alpha));
}

} // namespace

// Must run before the size methods, which read the stage stored here.
void WindowBodies::static_init(Env, ClassClosure* self, OxmObject* stage) { WindowStaticSlots::set__stage(self, stage); }

double WindowBodies::static_getWidth(Env env, ClassClosure* self, double percent) { return screenPart(env, self, called::fullScreenWidth, percent); }

double WindowBodies::static_getHeight(Env env, ClassClosure* self, double percent) { return screenPart(env, self, called::fullScreenHeight, percent); }

// Measures y from the bottom edge: on a height of 1136, 100 becomes 1036.
double WindowBodies::static_getY(Env env, ClassClosure* self, double y) { return static_getHeight(env, self, 100) - y; }

double WindowBodies::static_getDev(Env env, ClassClosure* self) { return deviceOf(env, self).dev; }

double WindowBodies::static_getRes(Env env, ClassClosure* self) { return deviceOf(env, self).res; }

// Takes x relative to the middle of the screen and divides by depth: with a width of 750, x 575
// and z 2 give (575 - 375) / 2 = 100. A z of 0 gives an infinity or NaN, not an error.
double Object3DBodies::static_getX(Env env, ClassClosure*, double x, double, double z)
{
    return (x - WindowBodies::static_getWidth(env, blockClass(env, classes::Window::names::self), 50)) / z;
}

double Object3DBodies::static_getY(Env env, ClassClosure*, double, double y, double z)
{
    // The origin lies at 60 percent of the height: with 1000, y 800 and z 2 give (800 - 600) / 2 =
    // 100.
    return (y - WindowBodies::static_getHeight(env, blockClass(env, classes::Window::names::self), 60)) / z;
}

void ButtonMakerBodies::static_MakeButton(Env env, ClassClosure* self, OxmObject* button)
{
    Atom target = atomOrNull(button);
    listen(env, target, "mouseDown", script::getProperty(env, self->atom(), classes::ButtonMaker::names::pressed));
    listen(env, target, "click", script::getProperty(env, self->atom(), classes::ButtonMaker::names::released));
}

// Dims what was touched; from the first press on, rolling off or lifting
// the finger restores it (a listener added again is not added twice).
void ButtonMakerBodies::static_pressed(Env env, ClassClosure* self, OxmObject* event)
{
    setTargetAlpha(env, event, 0.5);
    // The listeners go on currentTarget, the object whose listener is running, while the alpha was
    // set on target.
    Atom button = script::getProperty(env, atomOrNull(event), called::currentTarget);
    Atom released = script::getProperty(env, self->atom(), classes::ButtonMaker::names::released);
    listen(env, button, "mouseOut", released);
    listen(env, button, "mouseUp", released);
}

// Sets full opacity, not the earlier value: an object that had alpha 0.7 ends at 1.
void ButtonMakerBodies::static_released(Env env, ClassClosure*, OxmObject* event) { setTargetAlpha(env, event, 1); }

void DivBodies::instanceInit(Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
}

// Height comes before width in the arguments. The content size is worked out here once: height 100
// with top 10 and bottom 20 leaves 70. It is not clamped, so padding larger than the box gives a
// negative size.
void DivBodies::setDiv(Env, OxmObject* self, double height, double width, double left, double right, double top, double bottom)
{
    DivSlots::set_divHeight(self, height);
    DivSlots::set_divWidth(self, width);
    DivSlots::set_leftPadding(self, left);
    DivSlots::set_rightPadding(self, right);
    DivSlots::set_topPadding(self, top);
    DivSlots::set_bottomPadding(self, bottom);
    DivSlots::set_contentHeight(self, height - top - bottom);
    DivSlots::set_contentWidth(self, width - right - left);
}

// Answers self when the parent is not a Div, so a caller walking upwards must stop when it gets
// the same object back.
OxmObject* DivBodies::getParent(Env env, OxmObject* self)
{
    Atom parent = script::getProperty(env, self->atom(), kParent);
    // These are the traits of Div's instances, not of the class object, so isSubtypeOf also
    // accepts instances of subclasses.
    Traits* div = blockClass(env, classes::Div::names::self)->ivtable()->traits();
    const bool isDiv = isObjectAtom(parent) && env.toplevel()->toTraits(parent)->isSubtypeOf(div);
    return isDiv ? atomPointer<OxmObject>(parent) : self;
}

} // namespace qorex::scriptblocks::lab
