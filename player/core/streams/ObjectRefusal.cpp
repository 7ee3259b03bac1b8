/*
 * Picks what a script object hears about a refused load from the object's kind.
 */
#include "player/core/streams/ObjectRefusal.h"

#include "player/core/movie/PlayerVersionRules.h"
#include "player/core/streams/LoadTargets.h"
#include "player/core/streams/URLRequestParties.h"

namespace coreplayer {

void tellObjectOfRefusal(URLRequestObject& object, LoadTargets* targets, int32_t playerVersion,
    std::string_view requesterURL, std::string_view targetURL)
{
    switch (object.kind()) {
    case URLRequestObject::Kind::Xml:
    case URLRequestObject::Kind::LoadVars:
        // The call comes first in the test, so the object hears onData even when 'targets' is
        // null; only the queued actions are skipped then.
        if (object.callOnDataUndefined() && targets)
            targets->doActions();
        break;
    case URLRequestObject::Kind::NetConnection:
        if (versions::reportsProhibitedConnections(playerVersion))
            object.reportCallProhibited(requesterURL, targetURL);
        break;
    // These kinds hear nothing from here.
    case URLRequestObject::Kind::Variables:
    case URLRequestObject::Kind::Sound:
    case URLRequestObject::Kind::ImportSource:
        break;
    }
}

} // namespace coreplayer
