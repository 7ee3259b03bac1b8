// The vessel's rigid-body world on the typed layer: the world holder's
// frame (gravity from the tilt, the floor on ice, the pointer, the drag,
// one step), the solid manager's surface line, fluid, lid, anti-gravity,
// bodies and pushes, the bodies and the world by handle, and the contact
// listener, which hears the step's touching pairs and hits once the step
// is over (no script code runs inside the physics library).

#include "scriptblocks/lab/classes/Ameter.h"
#include "scriptblocks/lab/classes/b2Body.h"
#include "scriptblocks/lab/classes/b2World.h"
#include "scriptblocks/lab/classes/Input.h"
#include "scriptblocks/lab/classes/M_ContactListener.h"
#include "scriptblocks/lab/classes/Macro.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/Reacter.h"
#include "scriptblocks/lab/classes/Solid.h"
#include "scriptblocks/lab/classes/SoundBot.h"
#include "scriptblocks/lab/classes/Test.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/lab/ids/Au_Hit_metalIds.h"
#include "scriptblocks/lab/ids/Au_Hit_nonmetalIds.h"
#include "scriptblocks/lab/LabCalledNames.h"
#include "scriptblocks/player/ids/PointIds.h"

#include "lab/model/physics/TestObject.h"
#include "lab/model/support/LabScript.h"
#include "vm/builtins/primitives/MathClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cmath>
#include <string>

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::physics::PieceHandle;
using ::lab::physics::VesselWorld;
using ::lab::script::blockClass;
using script::Env;
using script::Literal;

using namespace ::lab::script::display;

// PostSolve plays a sound when the energy is strictly above kHitEnergy and the piece's speed is at
// least kHitSpeed, so an energy of exactly 15000 stays silent while a speed of exactly 30 passes.
constexpr double kHitEnergy = 15000;
constexpr double kHitSpeed = 30;
constexpr double kHitVolumeScale = 400000;
constexpr double kHitVolumeCap = 0.1;
// Rolled on each MouseDrag call that holds a joint, so a steady hold gives about one bubble in ten
// calls.
constexpr double kBubbleChance = 0.1;

Atom number(Env env, double value) { return script::toAtom(env, value); }
double numberOf(Env env, Atom value) { return script::toNumber(env, value); }
// Draws from the toplevel's own Math object, so the bubbles and the hit sounds use up numbers from
// the same generator as script code calling random there.
double random(Env env) { return static_cast<MathClass*>(env.toplevel()->getBuiltinClass(BuiltinClassId::Math))->random(); }

ClassClosure* mainClass(Env env) { return blockClass(env, classes::main::names::self); }
ClassClosure* inputClass(Env env) { return blockClass(env, classes::Input::names::self); }
ClassClosure* ameterClass(Env env) { return blockClass(env, classes::Ameter::names::self); }
ClassClosure* testClass(Env env) { return blockClass(env, classes::Test::names::self); }
double macroScale(Env env) { return MacroStaticSlots::get_SCALE(blockClass(env, classes::Macro::names::self)); }
double screenHeight(Env env, double p) { return WindowBodies::static_getHeight(env, blockClass(env, classes::Window::names::self), p); }
double screenWidth(Env env, double p) { return WindowBodies::static_getWidth(env, blockClass(env, classes::Window::names::self), p); }

// A service the document keeps in its registry; null when it has not made it.
Atom service(Atom value) { return isObjectAtom(value) ? value : kNullObjectAtom; }
bool flagOf(Env env, Atom object, const Literal& name)
{
    // The object test must stay first: callers pass services that may be null, and a missing one
    // then reads as false without a property lookup.
    return isObjectAtom(object) && script::toBoolean(env, script::getProperty(env, object, name));
}

// A Test and the native world it holds.
struct Holder {
    // Both pointers are borrowed and the struct is copied freely, so a Holder is meant for the
    // length of one call and is rebuilt from the Test at the next.
    OxmObject* test;
    ::lab::physics::WorldHolder* native;
    VesselWorld* world() const { return native->world(); }
    b2Body* body(PieceHandle handle) const { return native->body(handle); }
};

::lab::physics::WorldHolder* nativeOf(OxmObject* test) { return test ? ::lab::physics::worldHolder(TestSlots::get_m_worldId(test)) : nullptr; }

// The Test stores just an id, which is resolved again on each call. Callers use the result without
// checking it, because an id with no native world behind it ends in a TypeError here.
Holder worldHolder(Env env, OxmObject* self)
{
    ::lab::physics::WorldHolder* native = nativeOf(::lab::script::notNull(env, self));
    if (!native)
        CoreErrors::of(env.core()).throwErrorV(BuiltinClassId::TypeError, kNullReference);
    return {self, native};
}

Atom newPoint(Env env, double x, double y)
{
    return ::lab::script::playerInstance(env, player::classes::Point::id, {number(env, x), number(env, y)});
}
b2Vec2 vecOf(Env env, OxmObject* point)
{
    Atom p = ::lab::script::notNull(env, atomOrNull(point));
    return b2Vec2(float(numberOf(env, script::getProperty(env, p, kX))), float(numberOf(env, script::getProperty(env, p, kY))));
}

// m_pieces and m_bodyList are parallel arrays indexed by the handle that also names the native
// body. Code that frees or fills a handle has to keep all three in step, as dropBody and AddSolid
// do.
Atom piecesOf(const Holder& holder) { return atomOrNull(TestSlots::get_m_pieces(holder.test)); }
Atom bodyListOf(const Holder& holder) { return atomOrNull(TestSlots::get_m_bodyList(holder.test)); }

// The piece a handle's body carries; null for the walls and for a body that is gone.
Atom pieceOf(Env env, const Holder& holder, PieceHandle handle)
{
    // The native body decides, not the array: a slot may still hold an object after its body has
    // gone, and that object must not be handed out. The range test also turns the low handles of
    // the walls into null.
    if (handle < ::lab::physics::kFirstPieceHandle || !holder.body(handle))
        return kNullObjectAtom;
    // An array slot can hold something other than an object, and service turns that into null, so
    // callers need a single test.
    return service(::lab::script::getIndexed(env, piecesOf(holder), uint32_t(handle)));
}

OxmObject* bodyObject(Env env, const Holder& holder, PieceHandle handle)
{
    // Unlike pieceOf this accepts the wall handles, since the walls have b2Body objects in the
    // list but no piece.
    if (!holder.body(handle))
        return nullptr;
    Atom found = ::lab::script::getIndexed(env, bodyListOf(holder), uint32_t(handle));
    return isObjectAtom(found) ? atomPointer<OxmObject>(found) : nullptr;
}

OxmObject* makeBodyObject(Env env, const Holder& holder, PieceHandle handle)
{
    // The new object carries its owner and a handle, not a native pointer. Later calls look the
    // body up again, so an object that script code keeps after the body is destroyed finds nothing
    // instead of a dangling pointer.
    auto* body = atomPointer<OxmObject>(script::construct(env, blockClass(env, classes::b2Body::names::self)->atom()));
    b2BodySlots::set_m_owner(body, holder.test);
    b2BodySlots::set_m_id(body, double(handle));
    ::lab::script::setIndexed(env, bodyListOf(holder), uint32_t(handle), body->atom());
    // The entry under this handle has been replaced without looking at the old one, so call this
    // once per handle; a second call would leave two script objects naming the same body.
    return body;
}

PieceHandle handleOf(OxmObject* body) { return PieceHandle(b2BodySlots::get_m_id(body)); }

// The native body of a b2Body object; null when it is gone.
// The Test a b2Body belongs to, when its world is there.
bool ownerOf(Env env, OxmObject* body, Holder& out)
{
    // A b2Body without an owner passes a null Test to nativeOf, which returns null, so the answer
    // is false. In that case out is left as the caller set it.
    OxmObject* test = b2BodySlots::get_m_owner(::lab::script::notNull(env, body));
    ::lab::physics::WorldHolder* native = nativeOf(test);
    if (!native)
        return false;
    out = {test, native};
    return true;
}

b2Body* nativeBody(Env env, OxmObject* self)
{
    // The result is good until the body is destroyed, so use it at once and do not keep it across
    // script calls that may remove pieces. Null is what makes the b2Body methods below do nothing
    // or return zero values.
    Holder holder {};
    return ownerOf(env, self, holder) ? holder.body(handleOf(self)) : nullptr;
}

// A drag's end as the instruments see it: the selector's highlight off,
// the burner following the finger again.
void dragEnded(Env env, OxmObject* test)
{
    // This settles the script side alone. Each caller ends the native drag first, through endDrag,
    // dropDrag or destroyBody, and the joint has to be gone before the burner is let loose again.
    ClassClosure* main = mainClass(env);
    Atom selector = service(mainStaticSlots::get_ReagentSelector(main));
    Atom burner = service(mainStaticSlots::get_MainBurner(main));
    if (isObjectAtom(selector))
        script::callProperty(env, selector, called::highLight, {kFalseAtom});
    TestSlots::set_isDragging(test, false);
    if (isObjectAtom(burner))
        script::setProperty(env, burner, called::ok, kTrueAtom);
}

// A dragged body that goes (a reaction or a split took its piece) takes the
// joint with it, and the drag ends as a release would end it.
void dropBody(Env env, const Holder& holder, PieceHandle handle)
{
    // Read before the destruction, because destroying the dragged body also ends the native drag.
    // Comparing before and after shows whether this body was the dragged one: if another body is
    // held, isDragging stays true and the drag goes on.
    const bool dragging = holder.world()->isDragging();
    // A refused destruction returns before the tables are touched, so asking twice for the same
    // handle does not end a drag or clear anything.
    if (!holder.native->destroyBody(handle))
        return;
    ::lab::script::setIndexed(env, piecesOf(holder), uint32_t(handle), kNullObjectAtom);
    ::lab::script::setIndexed(env, bodyListOf(holder), uint32_t(handle), kNullObjectAtom);
    if (dragging && !holder.world()->isDragging())
        dragEnded(env, holder.test);
}

b2Vec2 pointerInWorld(Env env)
{
    // These are static slots of the Test class, filled by UpdateMouseWorld. The point is as old as
    // the last such call, which is why Update runs UpdateMouseWorld before MouseDrag.
    ClassClosure* test = testClass(env);
    return b2Vec2(float(TestStaticSlots::get_mouseXWorldPhys(test)), float(TestStaticSlots::get_mouseYWorldPhys(test)));
}

// The touching pairs and hits of the steps since the last delivery, to the
// listener in the order the steps met them. A piece a reaction took out in
// between is no longer in the table and its pairs are skipped.
void deliverContacts(Env env, const Holder& holder, Atom listener)
{
    VesselWorld* world = holder.world();
    // Both lists are taken into locals before any script runs, so a listener that destroys bodies
    // or adds new ones cannot disturb the loops. They are taken even without a listener, so old
    // contacts do not pile up for a later one.
    const auto pairs = world->takeTouching();
    const auto hits = world->takeHits();
    if (!isObjectAtom(listener))
        return;
    for (const auto& pair : pairs) {
        // Looked up inside the loop on purpose: the PreSolve call for an earlier pair may have
        // removed a piece that this pair names. Wall handles also give null here, so contacts with
        // a wall do not reach PreSolve.
        Atom a = pieceOf(env, holder, pair.a);
        Atom b = pieceOf(env, holder, pair.b);
        if (isObjectAtom(a) && isObjectAtom(b))
            script::callProperty(env, listener, classes::M_ContactListener::names::PreSolve, {a, b});
    }
    // Hits follow after all pairs, so a piece used up by a reaction arrives here as null. It is
    // still passed on, and PostSolve drops it.
    for (const auto& hit : hits)
        script::callProperty(env, listener, classes::M_ContactListener::names::PostSolve, {pieceOf(env, holder, hit.piece), number(env, hit.energy)});
}

} // namespace

// ---- Test ----

void TestBodies::instanceInit(Env env, OxmObject* self)
{
    // The id must be stored first, because worldHolder on the next line resolves the native world
    // through it and would throw otherwise.
    TestSlots::set_m_worldId(self, ::lab::physics::makeWorldHolder(screenWidth(env, 100), screenHeight(env, 100)));
    const Holder holder = worldHolder(env, self);
    TestSlots::set_m_physScale(self, macroScale(env));
    TestSlots::set_mousePVec(self, atomPointer<OxmObject>(newPoint(env, 0, 0)));
    TestSlots::set_m_pieces(self, atomPointer<OxmObject>(script::newArray(env)));
    // The list has to exist before the two walls are made, since makeBodyObject writes each new
    // object into it.
    TestSlots::set_m_bodyList(self, atomPointer<OxmObject>(script::newArray(env)));
    TestSlots::set_WallUp(self, makeBodyObject(env, holder, ::lab::physics::kWallUpHandle));
    TestSlots::set_WallB(self, makeBodyObject(env, holder, ::lab::physics::kWallBHandle));
    auto* world = atomPointer<OxmObject>(script::construct(env, blockClass(env, classes::b2World::names::self)->atom()));
    // The owner is what b2World.DestroyBody compares with a body's Test, so that one world cannot
    // destroy the bodies of another.
    b2WorldSlots::set_m_owner(world, self);
    TestSlots::set_m_world(self, world);
}

void TestBodies::Update(Env env, OxmObject* self)
{
    const Holder holder = worldHolder(env, self);
    VesselWorld* world = holder.world();
    ClassClosure* ameter = ameterClass(env);
    // Tilt and floor are set before the drag and the step, so the step works with this frame's
    // gravity and ice and not with the last one's.
    world->applyTilt(AmeterStaticSlots::get_xfact(ameter), AmeterStaticSlots::get_yfact(ameter));
    Atom liquid = service(mainStaticSlots::get_MainLiquid(mainClass(env)));
    if (isObjectAtom(liquid)) {
        world->placeFloor(flagOf(env, liquid, called::isFrozen), numberOf(env, script::callProperty(env, liquid, called::getLiquidX)),
            numberOf(env, script::callProperty(env, liquid, called::getLiquidY)), numberOf(env, script::getProperty(env, liquid, called::angle)));
    } else {
        world->placeFloor(false, 0, 0, 0);
    }
    // Called by name on the object, so an override in a script subclass takes part. The order
    // matters, because MouseDrag aims the joint at the point stored here.
    script::callProperty(env, self->atom(), classes::Test::names::UpdateMouseWorld);
    script::callProperty(env, self->atom(), classes::Test::names::MouseDrag);
    world->step();
    // MouseDrag has already set this slot; it is copied again so that script code sees the native
    // state as it stands after the step.
    TestSlots::set_isDragging(holder.test, world->isDragging());
}

void TestBodies::UpdateMouseWorld(Env env, OxmObject* self)
{
    ClassClosure* input = inputClass(env);
    ClassClosure* test = testClass(env);
    // The plain slots keep the input's units and the Phys slots hold them divided by the scale:
    // with a scale of 30, a mouse x of 300 is stored as 300 and as 10.
    const double scale = TestSlots::get_m_physScale(self);
    const double x = InputStaticSlots::get_mouseX(input), y = InputStaticSlots::get_mouseY(input);
    TestStaticSlots::set_mouseXWorldPhys(test, x / scale);
    TestStaticSlots::set_mouseYWorldPhys(test, y / scale);
    TestStaticSlots::set_mouseXWorld(test, x);
    TestStaticSlots::set_mouseYWorld(test, y);
}

void TestBodies::MouseDrag(Env env, OxmObject* self)
{
    // Press, release and hold are tested in turn within one call, each against the current joint.
    // A press therefore also moves the new joint at once, and a press and release seen in the same
    // call start and end a drag together.
    const Holder holder = worldHolder(env, self);
    VesselWorld* world = holder.world();
    ClassClosure* input = inputClass(env);
    ClassClosure* main = mainClass(env);
    Atom selector = service(mainStaticSlots::get_ReagentSelector(main));
    Atom burner = service(mainStaticSlots::get_MainBurner(main));
    // Press.
    if (InputStaticSlots::get_mousePressed(input) && !world->mouseJoint() && !flagOf(env, burner, called::dragging)) {
        // The false argument leaves the walls out of the world search, so they cannot be picked
        // there.
        Atom picked = script::callProperty(env, self->atom(), classes::Test::names::GetBodyAtMouse, {kFalseAtom});
        // A b2Body object may outlive its native body, for instance one that comes from the
        // selector's object, so the native lookup decides whether a drag can start.
        b2Body* body = isObjectAtom(picked) ? nativeBody(env, atomPointer<OxmObject>(picked)) : nullptr;
        if (body) {
            Atom piece = b2BodyBodies::GetUserData(env, atomPointer<OxmObject>(picked));
            // Lights the selector when its current object is the very piece being picked up. The
            // test on piece is needed because a body without a piece gives null, and a selector
            // with no object could return null as well and match.
            if (isObjectAtom(selector) && script::callProperty(env, selector, called::getObj) == piece && isObjectAtom(piece))
                script::callProperty(env, selector, called::highLight, {kTrueAtom});
            TestSlots::set_isDragging(holder.test, true);
            // Holds the burner back while a piece is dragged; dragEnded sets this to true again,
            // so every way of ending the drag has to go through it.
            if (isObjectAtom(burner))
                script::setProperty(env, burner, called::ok, kFalseAtom);
            world->startDrag(body, pointerInWorld(env));
        }
    }
    // Release.
    if (InputStaticSlots::get_mouseReleased(input) && world->mouseJoint()) {
        // The y here is the raw input value, not the scaled world one. The returned handle names a
        // piece to take out, and one below kFirstPieceHandle becomes null in pieceOf, so an
        // ordinary release removes nothing.
        const PieceHandle removed = world->endDrag(InputStaticSlots::get_mouseY(input));
        // The drag is closed before the piece's Remove runs. If Remove destroys the body, dropBody
        // then finds no drag in progress and does not end it a second time.
        dragEnded(env, holder.test);
        Atom piece = pieceOf(env, holder, removed);
        if (isObjectAtom(piece))
            script::callProperty(env, piece, called::Remove);
    }
    // Holding: now and then a bubble at the finger; the joint follows it.
    if (world->mouseJoint()) {
        if (random(env) < kBubbleChance) {
            Atom liquid = service(mainStaticSlots::get_MainLiquid(main));
            if (isObjectAtom(liquid) && script::hasProperty(env, liquid, ::lab::script::textAtom(env, "addBubble")))
                script::callProperty(env, liquid, called::addBubble,
                    {number(env, InputStaticSlots::get_mouseX(input)), number(env, InputStaticSlots::get_mouseY(input)),
                        number(env, 1), kFalseAtom});
        }
        world->moveDrag(pointerInWorld(env));
    }
    TestSlots::set_isDragging(holder.test, world->isDragging());
}

void TestBodies::MouseDestroy(Env env, OxmObject* self)
{
    const Holder holder = worldHolder(env, self);
    if (!holder.world()->mouseJoint())
        return;
    // Gives up the joint without the release step of MouseDrag, so no piece is removed, whatever
    // the pointer's position.
    holder.world()->dropDrag();
    dragEnded(env, holder.test);
}

OxmObject* TestBodies::GetBodyAtMouse(Env env, OxmObject* self, bool includeStatic)
{
    const Holder holder = worldHolder(env, self);
    ClassClosure* main = mainClass(env);
    // An open heater blocks picking altogether, including through the selector.
    if (flagOf(env, service(mainStaticSlots::get_MainHeater(main)), called::isOpen))
        return nullptr;
    ClassClosure* input = inputClass(env);
    Atom selector = service(mainStaticSlots::get_ReagentSelector(main));
    if (isObjectAtom(selector)) {
        // The selector lies over the world, so it is asked first. When it is hit and has an
        // object, that object's body is the answer, and null is returned if it has none; the
        // bodies beneath are searched only when the selector is missed or empty.
        const bool over = script::toBoolean(env, script::callProperty(env, selector, called::hitTestPoint, {number(env, InputStaticSlots::get_mouseX(input)), number(env, InputStaticSlots::get_mouseY(input))}));
        if (over) {
            Atom selected = script::callProperty(env, selector, called::getObj);
            if (isObjectAtom(selected)) {
                Atom body = script::getProperty(env, selected, called::body);
                return isObjectAtom(body) ? atomPointer<OxmObject>(body) : nullptr;
            }
        }
    }
    const b2Vec2 point = pointerInWorld(env);
    // Script code sees the picking point through this one reused Point, so its coordinates change
    // with later picks. The search below uses the native vector and works without it.
    OxmObject* vector = TestSlots::get_mousePVec(self);
    if (vector) {
        script::setProperty(env, vector->atom(), kX, number(env, point.x));
        script::setProperty(env, vector->atom(), kY, number(env, point.y));
    }
    b2Body* found = holder.world()->bodyAt(point, includeStatic);
    if (!found)
        return nullptr;
    // Handle 0 means the body carries no piece, which leaves the walls; they are told apart by
    // comparing native pointers.
    const PieceHandle handle = VesselWorld::pieceOf(found);
    if (handle)
        return bodyObject(env, holder, handle);
    // A wall (only with includeStatic).
    if (found == holder.world()->wallUp())
        return bodyObject(env, holder, ::lab::physics::kWallUpHandle);
    if (found == holder.world()->wallB())
        return bodyObject(env, holder, ::lab::physics::kWallBHandle);
    return nullptr;
}

// ---- Solid ----

void SolidBodies::instanceInit(Env env, OxmObject* self)
{
    // The base part comes first, as it makes the world and the tables that the contacts are later
    // delivered from.
    TestBodies::instanceInit(env, self);
    SolidSlots::set_m_listener(self, atomPointer<OxmObject>(script::construct(env, blockClass(env, classes::M_ContactListener::names::self)->atom())));
}

void SolidBodies::Update(Env env, OxmObject* self)
{
    const Holder holder = worldHolder(env, self);
    // Surface and fluid are set before the base Update because that is where the step runs;
    // afterwards they would lag a frame behind.
    script::callProperty(env, self->atom(), classes::Solid::names::UpdatePosition);
    script::callProperty(env, self->atom(), classes::Solid::names::UpdateProperties);
    TestBodies::Update(env, self);
    // Delivery comes last: the listener may start reactions that destroy bodies, and Box2D does
    // not allow that while its world is stepping.
    deliverContacts(env, holder, atomOrNull(SolidSlots::get_m_listener(self)));
}

void SolidBodies::OpenUp(Env env, OxmObject* self, bool open) { worldHolder(env, self).world()->OpenUp(open); }

void SolidBodies::MoveUp(Env env, OxmObject* self, double y) { worldHolder(env, self).world()->MoveUp(y); }

void SolidBodies::SetAntiG(Env env, OxmObject* self, bool on)
{
    worldHolder(env, self).world()->SetAntiG(on);
    // Script code reads the state as a sign, -1 with anti-gravity on and 1 with it off.
    TestSlots::set_antiG(self, on ? -1 : 1);
}

OxmObject* SolidBodies::AddSolid(Env env, OxmObject* self, double x, double y, double angle, double density, double width, double height,
    String* shape, double friction, double restitution)
{
    const Holder holder = worldHolder(env, self);
    const std::string name = ::lab::script::utf8(shape);
    // The shape is checked before a handle is taken or a body made, so a wrong name throws and
    // leaves the world and the tables as they were.
    if (name != "circle" && name != "box")
        CoreErrors::of(env.core()).throwErrorV(BuiltinClassId::ArgumentError, kInvalidParameter, ::lab::script::newText(env, "shape"));
    // The handle is needed before the body exists, since the body is created carrying it;
    // GetBodyAtMouse later reads it back from the native body.
    const PieceHandle handle = holder.native->nextHandle();
    b2Body* body = holder.world()->AddSolid(x, y, angle, density, width, height, name, handle, friction, restitution);
    holder.native->addBody(handle, body);
    ::lab::script::setIndexed(env, piecesOf(holder), uint32_t(handle), kNullObjectAtom);
    // The piece slot is still null here. Until the caller sets one with SetUserData, contacts of
    // this body are skipped as pairs and its hits make no sound.
    return makeBodyObject(env, holder, handle);
}

void SolidBodies::Blend(Env env, OxmObject* self, OxmObject* p) { worldHolder(env, self).world()->Blend(vecOf(env, p)); }

void SolidBodies::physExplosion(Env env, OxmObject* self, OxmObject* center, double radius, double power)
{
    worldHolder(env, self).world()->physExplosion(vecOf(env, center), radius, power);
}

void SolidBodies::UpdatePosition(Env env, OxmObject* self)
{
    VesselWorld* world = worldHolder(env, self).world();
    Atom liquid = service(mainStaticSlots::get_MainLiquid(mainClass(env)));
    if (isObjectAtom(liquid) && numberOf(env, script::getProperty(env, liquid, called::realVolume)) > 0
        && numberOf(env, script::callProperty(env, liquid, called::getVisco)) > 0.01) {
        ClassClosure* ameter = ameterClass(env);
        const double a = AmeterStaticSlots::get_angle(ameter);
        // Height of the tilted surface line from a point on it, with the angle in radians: for an
        // angle of 0.1 and a point at (200, 300), tan gives about 0.1003 and the level is about
        // 320.1. With no tilt the level is simply y.
        const double level = std::tan(a) * numberOf(env, script::callProperty(env, liquid, called::getLiquidX))
            + numberOf(env, script::callProperty(env, liquid, called::getLiquidY));
        const double surfaceY = WindowBodies::static_getY(env, blockClass(env, classes::Window::names::self), level);
        world->setSurface(AmeterStaticSlots::get_xfact(ameter), AmeterStaticSlots::get_yfact(ameter), a, surfaceY);
    } else {
        // Reached with no liquid, with no volume, or with a viscosity of 0.01 or less, so a
        // surface from an earlier frame does not linger.
        world->clearSurface();
    }
}

void SolidBodies::UpdateProperties(Env env, OxmObject* self)
{
    VesselWorld* world = worldHolder(env, self).world();
    Atom liquid = service(mainStaticSlots::get_MainLiquid(mainClass(env)));
    if (!isObjectAtom(liquid))
        return;
    // Without a liquid the previous density and viscosity stay in the world, but UpdatePosition
    // has cleared the surface in that case.
    world->setFluid(numberOf(env, script::callProperty(env, liquid, called::getDensity)), numberOf(env, script::callProperty(env, liquid, called::getVisco)));
}

// ---- b2Body ----

Atom b2BodyBodies::GetUserData(Env env, OxmObject* self)
{
    Holder holder {};
    return ownerOf(env, self, holder) ? pieceOf(env, holder, handleOf(self)) : kNullObjectAtom;
}

void b2BodyBodies::SetUserData(Env env, OxmObject* self, Atom data)
{
    Holder holder {};
    const PieceHandle handle = handleOf(self);
    // Walls and bodies that are gone ignore the call. Data that is not an object is stored but
    // reads back as null, because pieceOf lets objects through and nothing else.
    if (ownerOf(env, self, holder) && handle >= ::lab::physics::kFirstPieceHandle && holder.body(handle))
        ::lab::script::setIndexed(env, piecesOf(holder), uint32_t(handle), data);
}

OxmObject* b2BodyBodies::GetPosition(Env env, OxmObject* self)
{
    b2Body* body = nativeBody(env, self);
    // Each call makes a new Point, so changing it does not move the body; that takes SetPosition.
    // A body that is gone reports (0, 0), which a live body at the origin does too.
    return atomPointer<OxmObject>(body ? newPoint(env, body->GetPosition().x, body->GetPosition().y) : newPoint(env, 0, 0));
}

void b2BodyBodies::SetPosition(Env env, OxmObject* self, OxmObject* position)
{
    if (b2Body* body = nativeBody(env, self))
        body->SetTransform(vecOf(env, position), body->GetAngle());
}

double b2BodyBodies::GetAngle(Env env, OxmObject* self)
{
    b2Body* body = nativeBody(env, self);
    return body ? body->GetAngle() : 0;
}

void b2BodyBodies::SetAngle(Env env, OxmObject* self, double angle)
{
    if (b2Body* body = nativeBody(env, self))
        body->SetTransform(body->GetPosition(), float(angle));
}

OxmObject* b2BodyBodies::GetLinearVelocity(Env env, OxmObject* self)
{
    b2Body* body = nativeBody(env, self);
    return atomPointer<OxmObject>(body ? newPoint(env, body->GetLinearVelocity().x, body->GetLinearVelocity().y) : newPoint(env, 0, 0));
}

void b2BodyBodies::SetLinearVelocity(Env env, OxmObject* self, OxmObject* velocity)
{
    if (b2Body* body = nativeBody(env, self))
        body->SetLinearVelocity(vecOf(env, velocity));
}

double b2BodyBodies::GetAngularVelocity(Env env, OxmObject* self)
{
    b2Body* body = nativeBody(env, self);
    return body ? body->GetAngularVelocity() : 0;
}

void b2BodyBodies::SetAngularVelocity(Env env, OxmObject* self, double omega)
{
    if (b2Body* body = nativeBody(env, self))
        body->SetAngularVelocity(float(omega));
}

OxmObject* b2BodyBodies::GetWorldCenter(Env env, OxmObject* self)
{
    b2Body* body = nativeBody(env, self);
    return atomPointer<OxmObject>(body ? newPoint(env, body->GetWorldCenter().x, body->GetWorldCenter().y) : newPoint(env, 0, 0));
}

double b2BodyBodies::GetMass(Env env, OxmObject* self)
{
    b2Body* body = nativeBody(env, self);
    // Box2D also reports 0 for static bodies, so a zero mass does not prove that the body is gone.
    return body ? body->GetMass() : 0;
}

bool b2BodyBodies::IsActive(Env env, OxmObject* self)
{
    b2Body* body = nativeBody(env, self);
    return body && body->IsEnabled();
}

void b2BodyBodies::SetActive(Env env, OxmObject* self, bool flag)
{
    if (b2Body* body = nativeBody(env, self))
        body->SetEnabled(flag);
}

void b2BodyBodies::ApplyImpulse(Env env, OxmObject* self, OxmObject* impulse, OxmObject* point)
{
    if (b2Body* body = nativeBody(env, self))
        body->ApplyLinearImpulse(vecOf(env, impulse), vecOf(env, point), true);
}

// ---- b2World ----

void b2WorldBodies::DestroyBody(Env env, OxmObject* self, OxmObject* body)
{
    OxmObject* test = b2WorldSlots::get_m_owner(::lab::script::notNull(env, self));
    Holder holder {};
    // A null body, one whose world is gone, or one owned by another Test is passed over without an
    // error.
    if (!body || !ownerOf(env, body, holder) || holder.test != test)
        return;
    dropBody(env, holder, handleOf(body));
}

// ---- M_ContactListener ----

void M_ContactListenerBodies::instanceInit(Env env, OxmObject* self)
{
    // Both sounds are made once and reused by PostSolve, so a hit does not construct anything.
    M_ContactListenerSlots::set_A_hitmetal(self, atomPointer<OxmObject>(script::construct(env, blockClass(env, classes::Au_Hit_metal::names::self)->atom())));
    M_ContactListenerSlots::set_A_hitnonmetal(self,
        atomPointer<OxmObject>(script::construct(env, blockClass(env, classes::Au_Hit_nonmetal::names::self)->atom())));
}

void M_ContactListenerBodies::PreSolve(Env env, OxmObject*, Atom pieceA, Atom pieceB)
{
    // Repeats the test in deliverContacts because script code can call this method directly.
    if (!isObjectAtom(pieceA) || !isObjectAtom(pieceB))
        return;
    ReacterBodies::static_DetectMassReaction(env, blockClass(env, classes::Reacter::names::self), pieceA, pieceB);
}

void M_ContactListenerBodies::PostSolve(Env env, OxmObject* self, Atom piece, double energy)
{
    // Written as a negated comparison so that a NaN energy also returns here; the speed test below
    // does the same. The piece must be checked before its speed is read.
    if (!(energy > kHitEnergy) || !isObjectAtom(piece))
        return;
    if (!(numberOf(env, script::getProperty(env, piece, called::speed)) >= kHitSpeed))
        return;
    OxmObject* sound = random(env) < 0.5 ? M_ContactListenerSlots::get_A_hitmetal(self) : M_ContactListenerSlots::get_A_hitnonmetal(self);
    // An energy of 20000 gives 20000 / 400000 = 0.05, and from 40000 upwards the cap of 0.1 holds.
    // As the energy is above 15000 by now, the volume is always more than 0.0375.
    const double volume = std::fmin(std::fabs(energy / kHitVolumeScale), kHitVolumeCap);
    SoundBotBodies::static_play(env, blockClass(env, classes::SoundBot::names::self), sound, volume);
}

} // namespace qorex::scriptblocks::lab
