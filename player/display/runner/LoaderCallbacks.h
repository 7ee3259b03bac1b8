#pragma once
// What a movie load tells the script object that drives it (a Loader with
// its LoaderInfo and application domain), and what it asks of it. The
// Loader's native half implements this; a movie without one has none.

#include "player/vm/messages/PlayerErrorIds.h"

#include <cstdint>

namespace qorex {
class DomainEnv;
class OxmObject;
}

namespace coreplayer {

class ScriptPlayer;

class LoaderCallbacks {
public:
    virtual ~LoaderCallbacks() = default;

    // ---- Progress ----
    virtual void dispatchOpen() = 0;
    virtual void setBytesTotal(int32_t total) = 0;
    virtual void addBytesLoaded(int32_t count) = 0;
    // The load ended well ("complete" on the contentLoaderInfo).
    virtual void onComplete() = 0;
    // "ioError" with the player error id on the contentLoaderInfo.
    virtual void failWithIOError(int32_t errorId) = 0;
    // Throws the SecurityError when the Loader loads synchronously, else reports it.
    virtual void failWithSecurityError(int32_t errorId) = 0;
    virtual void closeStream() = 0;

    // ---- Questions of the attributes stage ----
    // The URL is being loaded a second time by this Loader.
    virtual bool isReload() const = 0;
    // The loading code runs in the application sandbox (a Loader without a
    // security context does not).
    virtual bool inApplicationSandbox() const = 0;
    // The Loader holds an application domain not bound yet: bind it to 'movie'.
    virtual bool hasUnboundDomain() const = 0;
    virtual void bindApplicationDomain(ScriptPlayer& movie) = 0;
    // The domain the movie's code is defined in; null for the loading code's realm default.
    virtual qorex::DomainEnv* contentDomainEnv() const { return nullptr; }
    // Whether 'movie' is of the security domain of the code that loads it.
    // A movie of another one defines its code in a domain of its own, not
    // in contentDomainEnv(), so that its code runs as its own.
    virtual bool inLoadersSecurityDomain(const ScriptPlayer& movie) const { return true; }

    // ---- Refusals of the content ----
    // A movie arrived with a Content-Disposition attachment (SecurityErrorEvent 2190).
    virtual void failAttachment() { failWithSecurityError(kAttachmentRefused); }
    // Movie content the Loader's context forbids: thrown when the Loader
    // loads synchronously, else reported.
    virtual void refuseCodeImport(int32_t errorId) { failWithSecurityError(errorId); }

    // ---- The Loader's context ----
    virtual bool allowsCodeImport() const { return true; }
    // The JPEG deblocking strength of image content.
    virtual double jpegDeblocking() const { return 0; }

    // ---- The timeline ----
    // The movie's first frame was shown ("init" on the contentLoaderInfo).
    virtual void onFirstFrame(ScriptPlayer& movie) { }

    // ---- Uncaught errors of the content ----
    // The Loader's script object and its contentLoaderInfo.
    virtual qorex::OxmObject* loaderObject() { return nullptr; }
    virtual qorex::OxmObject* contentLoaderInfo() { return nullptr; }
    // Their UncaughtErrorEvents dispatchers: null while script never read
    // them; the LoaderInfo's is made when 'make' is set.
    virtual qorex::OxmObject* loaderUncaughtErrorEvents() { return nullptr; }
    virtual qorex::OxmObject* contentUncaughtErrorEvents(bool make) { return nullptr; }
};

} // namespace coreplayer
