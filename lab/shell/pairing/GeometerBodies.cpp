// Geometer on the typed layer: the device's position for the relay link.

#include "scriptblocks/lab/classes/Geometer.h"
#include "scriptblocks/lab/classes/WSocket.h"
#include "scriptblocks/lab/classes/ZivUru.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/support/LabScript.h"
#include "lab/ui/basic/UiScript.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/GeolocationIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"

#include <cmath>

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::script::blockClass;
using ::lab::script::textAtom;
using script::Env;
using script::Literal;

// A move must exceed this on both axes, in degrees.
constexpr double kLeastMove = 0.0005;

Atom handler(Env env, ClassClosure* self, uint32_t name) { return script::getProperty(env, self->atom(), name); }

} // namespace

// Both slots restart at 0, so the first reading is measured against latitude 0, longitude 0 and
// normally counts as a move. Without a supported sensor the method ends before it stores a sensor
// or adds a listener, and no position reaches the link from here.
void GeometerBodies::static_init(Env env, ClassClosure* self)
{
    GeometerStaticSlots::set_la(self, 0);
    GeometerStaticSlots::set_lo(self, 0);
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    ClassClosure* sensor = toplevel->playerClass(player::classes::Geolocation::id);
    if (!script::toBoolean(env, script::getProperty(env, sensor->atom(), called::isSupported))) {
        ::lab::script::trace(env, self, "g not supported");
        return;
    }
    Atom geo = script::construct(env, sensor->atom());
    GeometerStaticSlots::set_geo(self, geo);
    script::callProperty(env, geo, called::addEventListener, {textAtom(env, "update"), handler(env, self, classes::Geometer::names::geoUpdateHandler)});
    script::callProperty(env, geo, called::addEventListener, {textAtom(env, "status"), handler(env, self, classes::Geometer::names::geoStatusHandler)});
    ::lab::script::trace(env, self, "g supported");
}

void GeometerBodies::static_geoStatusHandler(Env env, ClassClosure* self, OxmObject*)
{
    Atom geo = GeometerStaticSlots::get_geo(self);
    if (!isObjectAtom(geo))
        return;
    // Removal takes effect only for the listener that was added, so this looks up the same method
    // by the same name as static_init does.
    Atom update = handler(env, self, classes::Geometer::names::geoUpdateHandler);
    const bool muted = script::toBoolean(env, script::getProperty(env, geo, called::muted));
    script::callProperty(env, geo, muted ? called::removeEventListener : called::addEventListener, {textAtom(env, "update"), update});
}

// Compares against the last stored position. From 50.1 / 14.4 a reading of 50.1004 / 14.5 is
// refused, because latitude moved only 0.0004 although longitude moved 0.1.
bool GeometerBodies::static_farEnough(Env, ClassClosure* self, double latitude, double longitude)
{
    return std::fabs(GeometerStaticSlots::get_la(self) - latitude) > kLeastMove && std::fabs(GeometerStaticSlots::get_lo(self) - longitude) > kLeastMove;
}

void GeometerBodies::static_geoUpdateHandler(Env env, ClassClosure* self, OxmObject* event)
{
    const double latitude = script::toNumber(env, script::getProperty(env, atomOrNull(event), called::latitude));
    const double longitude = script::toNumber(env, script::getProperty(env, atomOrNull(event), called::longitude));
    if (std::isnan(latitude) || std::isnan(longitude) || !static_farEnough(env, self, latitude, longitude))
        return;
    // Stored before anything is sent: SendGeo ends in WSocket's SendGeo2, and getServer in
    // Connect, and both read the position from these slots instead of taking it as an argument.
    GeometerStaticSlots::set_la(self, latitude);
    GeometerStaticSlots::set_lo(self, longitude);
    ClassClosure* link = blockClass(env, classes::WSocket::names::self);
    if (WSocketStaticSlots::get_isConnected(link)) {
        ZivUruBodies::static_SendGeo(env, blockClass(env, classes::ZivUru::names::self));
        return;
    }
    // The entry servers are asked once. Later moves without a connection only update the slots.
    if (GeometerStaticSlots::get_entryRequested(self))
        return;
    GeometerStaticSlots::set_entryRequested(self, true);
    // Connect runs inside this call and puts the slots into the socket's address, so they may be
    // cleared only after it returns.
    WSocketBodies::static_getServer(env, link, latitude, longitude);
    // The next usable position is taken again, and sent once connected.
    GeometerStaticSlots::set_la(self, 0);
    GeometerStaticSlots::set_lo(self, 0);
}

} // namespace qorex::scriptblocks::lab
