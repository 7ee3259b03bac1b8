#pragma once
// The package functions of the networking package: opening a URL in a
// browser window and sending a request whose response is ignored. Each
// takes the calling script's global object first.

namespace qorex {
class OxmObject;
class String;
class URLRequestObject;
}

namespace coreplayer {

struct ZolvoNetScript {
    // Queues a navigation of 'window' (null: "_blank") to the request's URL
    // after the networking, header, scheme and script-access checks, each a
    // SecurityError of its own; IOError 2026 when the queue refuses it.
    static void navigateToURL(qorex::OxmObject* global, ::qorex::URLRequestObject* request, qorex::String* window);
    // Starts a load of the request whose data is dropped.
    static void sendToURL(qorex::OxmObject* global, ::qorex::URLRequestObject* request);
};

} // namespace coreplayer

namespace qorex {
using coreplayer::ZolvoNetScript;
}
