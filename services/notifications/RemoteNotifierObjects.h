#pragma once
// The natives of remote notifications: the subscribe options, the notifier
// and the process's notifier registry.
//
// A notifier keeps counts of its "status", "notification" and "token"
// listeners and is listed in the registry exactly while their sum is not
// zero. The registry is where a push service would find the notifiers to
// deliver to; this system has none, so nothing reads it and no event is
// delivered. Registering with the system is one log line,
// "remote notifications: register types N" (badge 1, sound 2, alert 4).

#include "gc/barriers/GCMember.h"
#include "gc/barriers/RCPtr.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace qorex {

class RemoteNotifierObject;
class String;

// The style bits of a registration.
enum RemoteNotificationType : uint32_t {
    kNotifyBadge = 1,
    kNotifySound = 2,
    kNotifyAlert = 4,
    kNotifyAll = kNotifyBadge | kNotifySound | kNotifyAlert,
};

// The types a styles vector asks for: all three for null or an empty
// vector; nothing (no registration at all) when an element names no style.
std::optional<uint32_t> remoteNotificationTypes(OxmObject* styles);
// Registers the device for the given types: the log line.
void registerRemoteNotificationTypes(uint32_t types);

// One per process, made on first use. Its list starts with room for 128
// notifiers and grows by half of its room when full. The notifiers are not
// kept alive by it: a collected notifier leaves the list as it is
// destroyed. Guarded by its own lock, since several players may run in one
// process.
class RemoteNotifierRegistry {
public:
    static constexpr size_t kFirstCapacity = 128;

    static RemoteNotifierRegistry& instance();

    void add(RemoteNotifierObject* notifier);
    // The entry leaves; the later ones move down.
    void remove(RemoteNotifierObject* notifier);
    size_t count() const;
    size_t capacity() const;
    bool contains(const RemoteNotifierObject* notifier) const;

private:
    mutable std::mutex m_lock;
    std::unique_ptr<RemoteNotifierObject*[]> m_list;
    size_t m_count = 0;
    size_t m_capacity = 0;
};

class RemoteNotifierSubscribeOptionsObject final : public OxmObject {
public:
    using OxmObject::OxmObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    OxmObject* get_notificationStyles() { return m_styles.get(); }
    // A new vector of the elements of 'styles' that are the interned style
    // names themselves (a text of the same characters made at run time is
    // not), in order, duplicates kept.
    void set_notificationStyles(OxmObject* styles);

private:
    KKgc::RCPtr<OxmObject> m_styles;
};

class RemoteNotifierObject final : public coreplayer::EventDispatcherObject {
public:
    using coreplayer::EventDispatcherObject::EventDispatcherObject;
    ~RemoteNotifierObject() override;

    // ---- Natives ----
    void subscribe(RemoteNotifierSubscribeOptionsObject* options);
    void unsubscribe();

    void listenerAdded(String* type) override;
    void listenerRemoved(String* type) override;

    bool isListed() const { return m_registry != nullptr; }
    uint32_t listenerCount() const { return m_statusListeners + m_notificationListeners + m_tokenListeners; }

private:
    // The count a type changes, or null for other types.
    uint32_t* counterFor(String* type);

    RemoteNotifierRegistry* m_registry = nullptr;
    uint32_t m_statusListeners = 0;
    uint32_t m_notificationListeners = 0;
    uint32_t m_tokenListeners = 0;
};

class RemoteNotifierClass final : public ClassClosure {
public:
    explicit RemoteNotifierClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    RemoteNotifierClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    // One vector of "alert", "sound" and "badge", made on first use and
    // answered on every read.
    OxmObject* get_supportedNotificationStyles();

private:
    KKgc::GCMember<OxmObject> m_supported;
};

} // namespace qorex
