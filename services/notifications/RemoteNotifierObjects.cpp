#include "services/notifications/RemoteNotifierObjects.h"

#include "platform/systemsound/SystemSoundService.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace qorex {

namespace {

// The player core's constant strings of the three styles and the three
// event types a notifier counts.
constexpr int32_t kStatusConstant = 109;
constexpr int32_t kAlertConstant = 525;
constexpr int32_t kBadgeConstant = 526;
constexpr int32_t kSoundConstant = 527;
constexpr int32_t kNotificationConstant = 528;
constexpr int32_t kTokenConstant = 529;

coreplayer::PlayerOxmCore* playerCoreOf(OxmCore* core) { return static_cast<coreplayer::PlayerOxmCore*>(core); }

OxmObject* newStringVector(Toplevel* top)
{
    auto* vectors = static_cast<VectorClass*>(top->getBuiltinClass(BuiltinClassId::Vector));
    return vectors->newVector(top->getBuiltinClass(BuiltinClassId::String), 0);
}

void append(OxmObject* vector, Atom value) { vector->setUintProperty(vector->getLengthProperty(), value); }

struct StyleName {
    const char* text;
    uint32_t type;
};
constexpr StyleName kStyles[] = {{"alert", kNotifyAlert}, {"sound", kNotifySound}, {"badge", kNotifyBadge}};

} // namespace

std::optional<uint32_t> remoteNotificationTypes(OxmObject* styles)
{
    const uint32_t length = styles ? styles->getLengthProperty() : 0;
    if (length == 0)
        return kNotifyAll;
    uint32_t types = 0;
    for (uint32_t i = 0; i < length; ++i) {
        Atom element = styles->getUintProperty(i);
        const StyleName* found = nullptr;
        if (isStringAtom(element)) {
            const String* text = atomPointer<String>(element);
            for (const StyleName& style : kStyles)
                if (String::equalsLatin1(text, style.text, int32_t(std::strlen(style.text))))
                    found = &style;
        }
        if (!found)
            return std::nullopt;
        types |= found->type;
    }
    return types;
}

void registerRemoteNotificationTypes(uint32_t types)
{
    platform::writeSystemLog("remote notifications: register types " + std::to_string(types));
}

// ---- The registry ----

RemoteNotifierRegistry& RemoteNotifierRegistry::instance()
{
    static RemoteNotifierRegistry registry;
    return registry;
}

void RemoteNotifierRegistry::add(RemoteNotifierObject* notifier)
{
    std::lock_guard hold(m_lock);
    if (m_count == m_capacity) {
        const size_t capacity = m_capacity == 0 ? kFirstCapacity : m_capacity + m_capacity / 2;
        auto list = std::make_unique<RemoteNotifierObject*[]>(capacity);
        std::copy(m_list.get(), m_list.get() + m_count, list.get());
        m_list = std::move(list);
        m_capacity = capacity;
    }
    m_list[m_count++] = notifier;
}

void RemoteNotifierRegistry::remove(RemoteNotifierObject* notifier)
{
    std::lock_guard hold(m_lock);
    RemoteNotifierObject** end = m_list.get() + m_count;
    RemoteNotifierObject** at = std::find(m_list.get(), end, notifier);
    if (at == end)
        return;
    std::copy(at + 1, end, at);
    --m_count;
}

size_t RemoteNotifierRegistry::count() const
{
    std::lock_guard hold(m_lock);
    return m_count;
}

size_t RemoteNotifierRegistry::capacity() const
{
    std::lock_guard hold(m_lock);
    return m_capacity;
}

bool RemoteNotifierRegistry::contains(const RemoteNotifierObject* notifier) const
{
    std::lock_guard hold(m_lock);
    return std::find(m_list.get(), m_list.get() + m_count, notifier) != m_list.get() + m_count;
}

// ---- The subscribe options ----

bool RemoteNotifierSubscribeOptionsObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_styles.get());
    return false;
}

void RemoteNotifierSubscribeOptionsObject::set_notificationStyles(OxmObject* styles)
{
    // The old vector goes only once the new one is filled: it may be the
    // one being read.
    OxmObject* kept = newStringVector(toplevel());
    if (!styles) {
        m_styles = kept;
        return;
    }
    coreplayer::PlayerOxmCore* core = playerCoreOf(this->core());
    const Atom names[] = {core->constantString(kAlertConstant)->toAtom(), core->constantString(kSoundConstant)->toAtom(),
        core->constantString(kBadgeConstant)->toAtom()};
    const uint32_t length = styles->getLengthProperty();
    for (uint32_t i = 0; i < length; ++i) {
        Atom element = styles->getUintProperty(i);
        if (std::find(std::begin(names), std::end(names), element) != std::end(names))
            append(kept, element);
    }
    m_styles = kept;
}

// ---- The notifier ----

RemoteNotifierObject::~RemoteNotifierObject()
{
    if (m_registry)
        m_registry->remove(this);
    m_registry = nullptr;
}

void RemoteNotifierObject::subscribe(RemoteNotifierSubscribeOptionsObject* options)
{
    if (std::optional<uint32_t> types = remoteNotificationTypes(options ? options->get_notificationStyles() : nullptr))
        registerRemoteNotificationTypes(*types);
}

void RemoteNotifierObject::unsubscribe() { registerRemoteNotificationTypes(0); }

uint32_t* RemoteNotifierObject::counterFor(String* type)
{
    switch (playerCore()->constantStringIndex(type)) {
    case kStatusConstant: return &m_statusListeners;
    case kNotificationConstant: return &m_notificationListeners;
    case kTokenConstant: return &m_tokenListeners;
    default: return nullptr;
    }
}

void RemoteNotifierObject::listenerAdded(String* type)
{
    EventDispatcherObject::listenerAdded(type);
    uint32_t* counter = counterFor(type);
    if (!counter)
        return;
    ++*counter;
    if (listenerCount() == 1) {
        m_registry = &RemoteNotifierRegistry::instance();
        m_registry->add(this);
    }
}

void RemoteNotifierObject::listenerRemoved(String* type)
{
    EventDispatcherObject::listenerRemoved(type);
    uint32_t* counter = counterFor(type);
    if (!counter || *counter == 0)
        return;
    --*counter;
    if (listenerCount() == 0 && m_registry) {
        m_registry->remove(this);
        m_registry = nullptr;
    }
}

// ---- The class ----

bool RemoteNotifierClass::gcTrace(KKgc::GC* gc, size_t cursor)
{
    ClassClosure::gcTrace(gc, cursor);
    gc->markPointer(m_supported.get());
    return false;
}

OxmObject* RemoteNotifierClass::get_supportedNotificationStyles()
{
    if (!m_supported) {
        coreplayer::PlayerOxmCore* core = playerCoreOf(this->core());
        OxmObject* styles = newStringVector(toplevel());
        for (int32_t index : {kAlertConstant, kSoundConstant, kBadgeConstant})
            append(styles, core->constantString(index)->toAtom());
        m_supported.set(gc(), this, styles);
    }
    return m_supported.get();
}

} // namespace qorex
