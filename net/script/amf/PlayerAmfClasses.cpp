#include "net/script/amf/PlayerAmfClasses.h"

#include "player/vm/caller/CallerContext.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/MovieClipIds.h"
#include "scriptblocks/player/ids/XMLDocumentIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

namespace coreplayer {

using namespace qorex;
namespace classes = scriptblocks::player::classes;

namespace {

bool isInstanceOf(PlayerToplevel* top, OxmObject* object, uint32_t playerClassId)
{
    Traits* type = top->playerClassTraits(playerClassId);
    return type && object->traits()->isSubtypeOf(type);
}

} // namespace

bool PlayerAmfClasses::isMovieClip(OxmObject* object) const { return isInstanceOf(m_toplevel, object, classes::MovieClip::id); }

bool PlayerAmfClasses::isXmlDocument(OxmObject* object) const { return isInstanceOf(m_toplevel, object, classes::XMLDocument::id); }

String* PlayerAmfClasses::xmlDocumentText(OxmObject* document) const { return m_toplevel->core()->atomToString(document->atom()); }

Atom PlayerAmfClasses::newXmlDocument(String* text) const
{
    ClassClosure* cls = m_toplevel->playerClass(classes::XMLDocument::id);
    Atom argv[2] = { cls->atom(), text->toAtom() };
    return cls->construct(1, argv);
}

int32_t PlayerAmfClasses::contentVersion() const
{
    ScriptMovie* movie = runningMovie(m_toplevel);
    if (!movie)
        movie = m_toplevel->movie();
    return movie ? movie->version() : m_toplevel->core()->contentVersion();
}

void PlayerAmfClasses::reportUncaught(Exception* error) const
{
    coreOf(m_toplevel)->handleUncaughtExceptionIn(error, m_toplevel);
}

legacy::AmfOwner PlayerAmfClasses::ownerWith(uint32_t objectEncoding) const
{
    return legacy::AmfOwner { m_toplevel, objectEncoding, this };
}

} // namespace coreplayer
