#pragma once
// The package functions of the networking package: opening a URL in a
// browser window, sending a request whose response is ignored, and the
// calling toplevel's registry of class aliases (object encoding). Each
// takes the calling script's global object first.

namespace qorex {
class ClassClosure;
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
    // TypeError 2007 for a null class or name, ArgumentError 2085 for an empty name.
    static void registerClassAlias(qorex::OxmObject* global, qorex::String* aliasName, qorex::ClassClosure* classObject);
    // The same name checks; ReferenceError 1014 when nothing is registered under the name.
    static qorex::ClassClosure* getClassByAlias(qorex::OxmObject* global, qorex::String* aliasName);
};

} // namespace coreplayer

namespace qorex {
using coreplayer::ZolvoNetScript;
}
