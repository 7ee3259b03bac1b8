// NodelessSprite skips its base constructor, so the Sprite has no display
// node. NodelessRoot logs "get <name>: <value>" for every native property
// of DisplayObject, InteractiveObject, DisplayObjectContainer and Sprite,
// "set <name>: <error or nothing>" after setting each to a plain value,
// "reget <name>: <value>" for each property after the sets, and
// "call <name>: <value>" for each native method ("fresh <name>: true" when
// a coordinate conversion answered a new Point).

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/cliptest/classes/NodelessRoot.h"
#include "scriptblocks/cliptest/classes/NodelessSprite.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "scriptblocks/player/ids/PointIds.h"
#include "scriptblocks/player/ids/RectangleIds.h"
#include "scriptblocks/player/ids/SoundTransformIds.h"
#include "scriptblocks/player/ids/SpriteIds.h"
#include "scriptblocks/player/ids/Vector3DIds.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::cliptest {

namespace {

using namespace support;
namespace ids = scriptblocks::player::classes;

// Read-write properties with a value to set; read-only ones with none.
struct Property {
    // The one literal serves as the key for getProperty and setProperty and, through text(), as
    // the name in the log line, so the two cannot drift apart.
    script::Literal name;
    // Picks what valueOf builds for the set pass. ReadOnly rows are read in both passes but not
    // set, and that includes blendMode, filters and transform. Null is not the same as ReadOnly:
    // such a property is set, to null.
    enum class Value { ReadOnly, Number, Boolean, String, Null, PlainObject, Rectangle, Sprite, SoundTransform } value;
};

// The passes walk this table in order, so the order of rows is the order of log lines. It has 48
// rows, 11 of them ReadOnly, which leaves 37 sets; NodelessRunTest.cpp expects exactly 48 gets, 48
// regets and 37 sets, so a row added or removed here changes those numbers too.
constinit Property kProperties[] = {
    {script::Literal {"root"}, Property::Value::ReadOnly}, {script::Literal {"stage"}, Property::Value::ReadOnly},
    {script::Literal {"name"}, Property::Value::String}, {script::Literal {"parent"}, Property::Value::ReadOnly},
    {script::Literal {"mask"}, Property::Value::Null}, {script::Literal {"visible"}, Property::Value::Boolean},
    {script::Literal {"x"}, Property::Value::Number}, {script::Literal {"y"}, Property::Value::Number},
    {script::Literal {"z"}, Property::Value::Number}, {script::Literal {"scaleX"}, Property::Value::Number},
    {script::Literal {"scaleY"}, Property::Value::Number}, {script::Literal {"scaleZ"}, Property::Value::Number},
    {script::Literal {"rotation"}, Property::Value::Number}, {script::Literal {"rotationX"}, Property::Value::Number},
    {script::Literal {"rotationY"}, Property::Value::Number}, {script::Literal {"rotationZ"}, Property::Value::Number},
    {script::Literal {"alpha"}, Property::Value::Number}, {script::Literal {"width"}, Property::Value::Number},
    {script::Literal {"height"}, Property::Value::Number}, {script::Literal {"metaData"}, Property::Value::PlainObject},
    {script::Literal {"accessibilityProperties"}, Property::Value::Null}, {script::Literal {"cacheAsBitmap"}, Property::Value::Boolean},
    {script::Literal {"cacheAsBitmapMatrix"}, Property::Value::Null}, {script::Literal {"opaqueBackground"}, Property::Value::Number},
    {script::Literal {"scrollRect"}, Property::Value::Rectangle}, {script::Literal {"scale9Grid"}, Property::Value::Rectangle},
    {script::Literal {"blendMode"}, Property::Value::ReadOnly}, {script::Literal {"filters"}, Property::Value::ReadOnly},
    {script::Literal {"transform"}, Property::Value::ReadOnly}, {script::Literal {"mouseEnabled"}, Property::Value::Boolean},
    {script::Literal {"doubleClickEnabled"}, Property::Value::Boolean}, {script::Literal {"tabEnabled"}, Property::Value::Boolean},
    {script::Literal {"tabIndex"}, Property::Value::Number}, {script::Literal {"focusRect"}, Property::Value::Null},
    {script::Literal {"needsSoftKeyboard"}, Property::Value::Boolean},
    {script::Literal {"softKeyboardInputAreaOfInterest"}, Property::Value::Rectangle},
    {script::Literal {"accessibilityImplementation"}, Property::Value::Null}, {script::Literal {"numChildren"}, Property::Value::ReadOnly},
    {script::Literal {"tabChildren"}, Property::Value::Boolean}, {script::Literal {"mouseChildren"}, Property::Value::Boolean},
    {script::Literal {"textSnapshot"}, Property::Value::ReadOnly}, {script::Literal {"graphics"}, Property::Value::ReadOnly},
    {script::Literal {"buttonMode"}, Property::Value::Boolean}, {script::Literal {"useHandCursor"}, Property::Value::Boolean},
    {script::Literal {"hitArea"}, Property::Value::Sprite}, {script::Literal {"dropTarget"}, Property::Value::ReadOnly},
    {script::Literal {"soundTransform"}, Property::Value::SoundTransform}, {script::Literal {"loaderInfo"}, Property::Value::ReadOnly},
};

// Names of the methods called on the sprite at the end of NodelessRoot's instanceInit. A further
// method needs a literal here and a call there.
constinit script::Literal kGlobalToLocal {"globalToLocal"};
constinit script::Literal kLocalToGlobal {"localToGlobal"};
constinit script::Literal kGlobalToLocal3D {"globalToLocal3D"};
constinit script::Literal kLocal3DToGlobal {"local3DToGlobal"};
constinit script::Literal kGetBounds {"getBounds"};
constinit script::Literal kGetRect {"getRect"};
constinit script::Literal kHitTestPoint {"hitTestPoint"};
constinit script::Literal kHitTestObject {"hitTestObject"};
constinit script::Literal kAddChildAt {"addChildAt"};
constinit script::Literal kRemoveChild {"removeChild"};
constinit script::Literal kRemoveChildAt {"removeChildAt"};
constinit script::Literal kRemoveChildren {"removeChildren"};
constinit script::Literal kGetChildAt {"getChildAt"};
constinit script::Literal kGetChildIndex {"getChildIndex"};
constinit script::Literal kSetChildIndex {"setChildIndex"};
constinit script::Literal kGetChildByName {"getChildByName"};
constinit script::Literal kContains {"contains"};
constinit script::Literal kSwapChildrenAt {"swapChildrenAt"};
constinit script::Literal kSwapChildren {"swapChildren"};
constinit script::Literal kStopAllMovieClips {"stopAllMovieClips"};
constinit script::Literal kGetObjectsUnderPoint {"getObjectsUnderPoint"};
constinit script::Literal kAreInaccessible {"areInaccessibleObjectsUnderPoint"};
constinit script::Literal kStartDrag {"startDrag"};
constinit script::Literal kStopDrag {"stopDrag"};
constinit script::Literal kConstructChildren {"constructChildren"};

// The value's text, or what it threw.
std::string answer(script::Env env, const std::function<Atom()>& f)
{
    // Only f runs under attempt. The null is a placeholder: if f throws, the error is returned and
    // the value is not looked at.
    Atom value = kNullObjectAtom;
    const std::string error = attempt(env, [&] { value = f(); });
    // An empty error means f finished. The value becomes text outside attempt, so an error raised
    // by that conversion would not be reported as "threw".
    return error.empty() ? text(env, value) : "threw " + error;
}

} // namespace

// The body has to stay empty: a constructBase call like the one in NodelessRoot would run the base
// constructor and give the sprite its node.
void NodelessSpriteBodies::instanceInit(script::Env, OxmObject*) { }

// Four passes over one sprite, in an order that matters: the gets see it untouched, the regets see
// what the sets left behind, and the method calls come last, so that nothing they do can affect
// the property answers.
void NodelessRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    // The root is a normal display object, unlike the sprite it examines, so its base constructor
    // does run.
    coreplayer::eventbodies::constructBase(env, self, {});
    // One instance for the whole run; a new one for each pass would make the regets meaningless.
    Atom made = script::construct(env, script::global(env, classes::NodelessSprite::names::self), {});
    // An ordinary Sprite, made with its base constructor. It is the value set for hitArea and the
    // argument wherever a method wants another display object.
    Atom other = newOf(env, ids::Sprite::id);
    Atom point = newOf(env, ids::Point::id, {num(env, 1), num(env, 2)});
    // Rectangles, plain objects and SoundTransforms are made anew at each use, while hitArea gets
    // the shared sprite. The return type is deduced, so every case has to give an Atom.
    auto valueOf = [&](Property::Value v) {
        switch (v) {
        case Property::Value::Number:
            // Neither 0 nor 1, the usual default of scales and alpha, so a number that was kept
            // after all would show up as 2 in the reget line. True and "n" do the same for
            // booleans and strings.
            return num(env, 2);
        case Property::Value::Boolean:
            return script::toAtom(env, true);
        case Property::Value::String:
            return str(env, "n");
        case Property::Value::PlainObject:
            return script::newObject(env);
        case Property::Value::Rectangle:
            return newOf(env, ids::Rectangle::id, {num(env, 0), num(env, 0), num(env, 4), num(env, 4)});
        case Property::Value::Sprite:
            return other;
        case Property::Value::SoundTransform:
            return newOf(env, ids::SoundTransform::id);
        // Reached for Null rows; ReadOnly rows are skipped before valueOf is called.
        default:
            return kNullObjectAtom;
        }
    };
    for (const Property& p : kProperties)
        log(env, "get " + std::string(p.name.text()) + ": " + answer(env, [&] { return script::getProperty(env, made, p.name); }));
    for (const Property& p : kProperties) {
        if (p.value == Property::Value::ReadOnly)
            continue;
        // valueOf runs inside attempt as well, so a failure to build the value is logged as a
        // failure of this set and the loop goes on.
        const std::string error = attempt(env, [&] { script::setProperty(env, made, p.name, valueOf(p.value)); });
        // Success ends the line right at the colon, as in "set x:", and the test compares what
        // follows the colon with an empty string. A space added after the colon would fail it.
        log(env, "set " + std::string(p.name.text()) + ":" + (error.empty() ? "" : " threw " + error));
    }
    // The sets changed nothing.
    for (const Property& p : kProperties)
        log(env, "reget " + std::string(p.name.text()) + ": " + answer(env, [&] { return script::getProperty(env, made, p.name); }));
    const Atom zero = num(env, 0), name = str(env, "n"), yes = script::toAtom(env, true);
    // Each call goes through answer, so a method that throws gives a "threw" line and the calls
    // after it still run.
    auto call = [&](const script::Literal& method, script::Args args) {
        log(env, "call " + std::string(method.text()) + ": " + answer(env, [&] { return script::callProperty(env, made, method, args); }));
    };
    // The 2D conversions map through the identity: a new Point at the
    // same pixels, truncated to twips as with a node; null gives null.
    const Atom fractional = newOf(env, ids::Point::id, {num(env, 1.26), num(env, -2.5)});
    for (const script::Literal* method : {&kGlobalToLocal, &kLocalToGlobal}) {
        call(*method, {point});
        // At 20 twips to a pixel, 1.26 is 25.2 twips, which truncates to 25, or 1.25 px; -2.5 is
        // exactly -50 twips and has nothing to lose.
        call(*method, {fractional});
        call(*method, {kNullObjectAtom});
        // Atoms of two Points differ even when their coordinates agree, so "false" means the
        // argument itself came back. This extra call is not wrapped in attempt: an error here
        // would leave instanceInit and skip the calls below.
        log(env, "fresh " + std::string(method->text()) + ": " +
                     (script::callProperty(env, made, *method, {point}) == point ? "false" : "true"));
    }
    call(kGlobalToLocal3D, {point});
    call(kLocal3DToGlobal, {newOf(env, ids::Vector3D::id, {num(env, 1), num(env, 2), num(env, 3)})});
    call(kGetBounds, {other});
    call(kGetRect, {other});
    // The last argument asks for a test against the actual shape instead of the bounding box.
    call(kHitTestPoint, {num(env, 1), num(env, 2), yes});
    call(kHitTestObject, {other});
    // The adds come before the removals. On a container with a node, the sprite would be gone
    // after removeChild, and index 0 would then be out of range for removeChildAt and getChildAt;
    // without a node those calls have to answer quietly.
    call(kAddChild, {other});
    call(kAddChildAt, {other, zero});
    call(kRemoveChild, {other});
    call(kRemoveChildAt, {zero});
    call(kRemoveChildren, {});
    call(kGetChildAt, {zero});
    call(kGetChildIndex, {other});
    call(kSetChildIndex, {other, zero});
    call(kGetChildByName, {name});
    call(kContains, {other});
    call(kSwapChildrenAt, {zero, zero});
    call(kSwapChildren, {other, other});
    call(kStopAllMovieClips, {});
    call(kGetObjectsUnderPoint, {point});
    call(kAreInaccessible, {point});
    call(kStartDrag, {});
    call(kStopDrag, {});
    call(kConstructChildren, {});
}

} // namespace qorex::scriptblocks::cliptest
