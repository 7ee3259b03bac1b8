#pragma once
// The container's script environment as the platform player sees it, and
// the root player's registry of the callbacks content exposes to it.
//
// ExternalHost is the platform's set of hooks; its own answers are this
// platform's, where the container has no script environment: no bridge,
// no object id, no answer to an evaluation or a call-out, and a callback
// name is ignored. A host that has a script environment (a test host)
// overrides them with the same contracts. Every text crossing is UTF-8.
//
// The registry holds the active records, newest name first, and the
// records their names replaced, until the player goes. A record keeps what
// the script side needs alive itself (it is a collector root).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace coreplayer {

class SecurityContext;

// The host functions the bridge script defines, which both script engines
// hand to the container once per player before their first call.
extern const std::string_view kExternalBridgeScript;

class ExternalHost {
public:
    virtual ~ExternalHost() = default;
    virtual bool available() { return false; }
    virtual bool activeX() { return false; }
    virtual std::optional<std::string> objectID() { return std::nullopt; }
    // The host's answer to host-script text; none: no answer.
    virtual std::optional<std::string> evaluate(const std::string&) { return std::nullopt; }
    // The host's answer to an invocation document; none: no answer.
    virtual std::optional<std::string> callOut(const std::string&) { return std::nullopt; }
    // A name registered by addCallback.
    virtual void callbackAdded(const std::string&) { }
};

class ExternalCallbackRecord {
public:
    virtual ~ExternalCallbackRecord() = default;
    virtual const std::string& name() const = 0;
    virtual SecurityContext* securityContext() const = 0;
    // Whether addCallback was given a null closure.
    virtual bool nullClosure() const = 0;
    // A call from the host: the request text (none: no call is made) with
    // no arguments value. Runs script code: the caller is inside the
    // player's entry guard. The answer, or none for a null result.
    virtual std::optional<std::string> invoke(const std::string* request) = 0;
    // 1 for the records of script content of this kind, 0 for older content's.
    virtual int kind() const = 0;
    // The timeline that registered an older content's record (its
    // ScriptThread); null for the others.
    virtual const void* owningTimeline() const { return nullptr; }
};

class ExternalCallbackRegistry {
public:
    bool bridgeScriptInstalled = false;

    ExternalCallbackRecord* find(std::string_view name) const;
    // A record of a new name goes to the front. One replacing a name takes
    // the old record's place when the new record's context may access the
    // old one's; the old record then moves to the replaced list. Otherwise
    // the new record is dropped and the old one is returned.
    ExternalCallbackRecord* add(std::unique_ptr<ExternalCallbackRecord> record);
    // A timeline goes: the older content's records it registered go with
    // it. With 'purge' (the running code asks for it) the records of
    // script content given a null closure go too, and every replaced one.
    void removeFor(const void* timeline, bool purge);
    size_t activeCount() const { return m_active.size(); }
    size_t replacedCount() const { return m_replaced.size(); }
    const ExternalCallbackRecord* active(size_t index) const { return m_active[index].get(); }
    const ExternalCallbackRecord* replaced(size_t index) const { return m_replaced[index].get(); }

private:
    std::vector<std::unique_ptr<ExternalCallbackRecord>> m_active;
    std::vector<std::unique_ptr<ExternalCallbackRecord>> m_replaced;
};

} // namespace coreplayer
