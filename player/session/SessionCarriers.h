#pragma once
// The VM objects of a session's player that stand for legacy values when
// values cross to the legacy engine (LegacyCarriers), found by their
// classes in this order:
//   Sprite (and its subclasses): the movie-clip reference of the timeline
//     whose display node the sprite's node is, its clip object made on
//     first use with the security context of the timeline's movie;
//     undefined for a sprite without a node or a timeline of its own;
//   Microphone, Camera: the legacy object of the device instance the
//     object wraps;
//   NetConnection, NetStream: the object's legacy peer;
//   ProductManager: nothing (this player has no legacy ProductManager);
//   SharedObject: its legacy peer, when it has one.
// A carried object that the running code's security context may not reach
// converts to undefined, as does a carrier that holds none.

#include "legacy/script/OxmValueConversion.h"

namespace coreplayer {

class LegacyGlobalObjects;

class SessionCarriers final : public legacy::LegacyCarriers {
public:
    explicit SessionCarriers(LegacyGlobalObjects& globals) : m_globals(globals) { }

    bool legacyValueOf(qorex::Toplevel* toplevel, qorex::OxmObject* object, legacy::ScriptAtom& out) const override;

private:
    LegacyGlobalObjects& m_globals;
};

} // namespace coreplayer
