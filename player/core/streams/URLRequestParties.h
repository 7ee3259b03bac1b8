#pragma once
// What a URL request holds of the legacy script side: the object that
// receives the result, the loader listener and the clip that issued the
// request. The legacy engine implements them; the request machinery only
// calls through these interfaces.

#include <string_view>

namespace coreplayer {

class SecurityContext;

// The object that receives a request's result (XML, LoadVars, NetConnection,
// a variables target, a Sound's load or the movie an import loads).
// Counted: a request holds one reference.
class URLRequestObject {
public:
    enum class Kind { Variables, Xml, LoadVars, NetConnection, Sound, ImportSource };

    virtual Kind kind() const = 0;
    // XML and LoadVars: the objects that load data into themselves.
    bool loadsData() const { return kind() == Kind::Xml || kind() == Kind::LoadVars; }
    virtual SecurityContext* securityContext() const = 0;
    virtual void retain() = 0;
    virtual void release() = 0;
    // Calls its "onData" with one undefined argument; true when queued
    // actions must run afterwards.
    virtual bool callOnDataUndefined() = 0;
    // Calls its "onHTTPStatus" with the status as a number; true when the
    // call ran (queued actions then run at once).
    virtual bool callOnHTTPStatus(int32_t status) = 0;
    // A NetConnection whose call the cross-domain decision denied (content
    // version 7 and above): its status handler or security-error event.
    virtual void reportCallProhibited(std::string_view requesterURL, std::string_view targetURL) = 0;

protected:
    ~URLRequestObject() = default;
};

// A loader listener (MovieClipLoader and the like); owned by the request.
class URLRequestListener {
public:
    virtual ~URLRequestListener() = default;
    // Calls the listener object's "onLoadError" with the target clip (null:
    // undefined), the code text and the number.
    virtual void onLoadError(const void* targetClip, std::string_view code, int number) = 0;
    // The other loader events of a stream ("onLoadStart", "onLoadProgress"
    // with the bytes loaded and total, "onLoadComplete" with the HTTP
    // status); a listener that hears only errors ignores them.
    virtual void onLoadStart(const void* targetClip) { }
    virtual void onLoadProgress(const void* targetClip, int64_t loaded, int64_t total) { }
    virtual void onLoadComplete(const void* targetClip, int httpStatus) { }
};

// A load the player makes for itself (a policy file's): queued like a
// script's request and started, unclassified, when the drain reaches it.
// Owned by the request; a dropped request never starts it.
class URLRequestFetch {
public:
    virtual ~URLRequestFetch() = default;
    virtual void start() = 0;
};

// The clip whose script issued a request.
class URLRequestCaller {
public:
    // False when the clip is gone.
    virtual bool alive() const = 0;
    virtual SecurityContext* securityContext() const = 0;
    // Calls the named function on the clip's object with one string argument
    // (none when 'argument' is null); true when queued actions must run.
    virtual bool callFunction(std::string_view name, const std::string* argument) = 0;

protected:
    ~URLRequestCaller() = default;
};

} // namespace coreplayer
