#pragma once
// What the provider callbacks of script objects' URL loads share (a
// URLStream's, a Sound's): the provider, a root that keeps the owning
// script object and the caller's security context alive while the load
// runs, and the count of notifications running.
//
// detach() cancels the provider and forgets the owner; the owner is held
// until the last running notification has ended, since the owner deletes
// its callbacks and the provider's handler is still on the stack. Owners
// keep detached callbacks until busy() is false, then delete them.

#include "player/core/streams/CurlURLStreamProvider.h"

#include "gc/roots/GCRoot.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qorex {
class OxmObject;
}

namespace coreplayer {

class SecurityContext;

class ScriptStreamCallback : public URLStreamProvider::Callback {
public:
    ScriptStreamCallback(CorePlayer& player, qorex::OxmObject& owner, SecurityContext* context);
    ~ScriptStreamCallback() override;
    ScriptStreamCallback(const ScriptStreamCallback&) = delete;
    ScriptStreamCallback& operator=(const ScriptStreamCallback&) = delete;

    CurlURLStreamProvider& provider() { return *m_provider; }
    void detach();
    bool detached() const { return m_roots.owner == nullptr; }
    bool busy() const { return m_depth > 0; }

protected:
    // Counts a running notification (a report of the provider, a security decision).
    class Notification {
    public:
        explicit Notification(ScriptStreamCallback& callback);
        ~Notification();
        Notification(const Notification&) = delete;
        Notification& operator=(const Notification&) = delete;

    private:
        ScriptStreamCallback& m_callback;
    };

    // Asks the player whether the caller may read 'url', sending the named
    // custom headers there when there are any (with 'headersOnly', the data
    // is not asked about then). 'answer' runs with this callback (allowed,
    // whether the headers were what was asked about) unless the callback
    // has gone; its provider is looked for cancelled or not, since a
    // transfer may end while its response URL is decided.
    using Answer = std::function<void(ScriptStreamCallback& self, bool allowed, bool headersAsked)>;
    void requestCrossDomainDecision(const std::string& url, const std::vector<std::string>& headerNames, Answer answer,
                                    bool headersOnly = false);

    // The URL a response counts as: the request's own query stands for the
    // response's. None for one with a ".." segment, which the debugger is
    // told of (the load is to fail).
    std::optional<std::string> acceptedResponseURL(const std::string& url, const std::string& requestURL);

    // Null once detached.
    qorex::OxmObject* owner() const { return m_roots.owner; }
    SecurityContext* context() const { return m_roots.context; }

    CorePlayer& m_player;

private:
    void letGo();

    // Scanned by the root. 'keeper' holds the owner until no notification runs.
    struct Roots {
        qorex::OxmObject* owner;
        qorex::OxmObject* keeper;
        SecurityContext* context;
    } m_roots;
    std::unique_ptr<KKgc::GCRoot> m_root;
    std::unique_ptr<CurlURLStreamProvider> m_provider;
    int m_depth = 0;
};

} // namespace coreplayer
