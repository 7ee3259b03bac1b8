// What the player does around the collector's reaps and sweeps: it pins
// the objects its script stacks hold, and drops weak bindings whose objects
// die.

#include "player/core/player/CorePlayer.h"

#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "gc/collector/RCObject.h"
#include "gc/rooted/RootedPointerArray.h"

namespace coreplayer {

namespace {
constexpr uintptr_t kTagMask = 7;
constexpr uintptr_t kObjectTag = 6;
constexpr uintptr_t kObjectTag2 = 7;

bool isObjectValue(uintptr_t value)
{
    uintptr_t tag = value & kTagMask;
    return tag == kObjectTag || tag == kObjectTag2;
}

bool isLive(const void* object)
{
    return object && (*KKgc::markByteOf(object) & KKgc::MarkBits::kColourMask) == KKgc::MarkBits::kMarked;
}
}

void CorePlayer::pinScriptStacks()
{
    // Only what this call pins is unpinned later: a pin set by someone else
    // (or by the reap itself) stays.
    auto pin = [this](uintptr_t value) {
        KKgc::RCObject* object = KKgc::rcObjectOf(value);
        if (!object || object->isPinned() || object->countWord() == 0)
            return;
        object->setPinned(true);
        m_pinnedByPlayer.push_back(object);
    };
    for (auto& stack : m_scriptStacks) {
        if (!stack)
            continue;
        for (uint32_t i = 0; i < stack->count(); ++i) {
            uintptr_t value = (*stack)[i];
            if (isObjectValue(value))
                pin(value);
        }
    }
    if (m_pendingTextFieldValues) {
        for (uint32_t i = 0; i < m_pendingTextFieldValues->count(); ++i)
            pin((*m_pendingTextFieldValues)[i]);
    }
}

void CorePlayer::unpinScriptStacks()
{
    for (void* object : m_pinnedByPlayer)
        static_cast<KKgc::RCObject*>(object)->setPinned(false);
    m_pinnedByPlayer.clear();
}

void CorePlayer::sweepWeakBindings()
{
    std::erase_if(m_weakBindings, [](const std::unique_ptr<WeakBinding>& binding) {
        const void* target = binding->target();
        return !(isLive(binding->second()) && (!target || isLive(target)));
    });
}

void CorePlayer::dropWeakBindingsOf(const void* object)
{
    std::erase_if(m_weakBindings, [object](const std::unique_ptr<WeakBinding>& binding) {
        return binding->target() == object || binding->second() == object;
    });
}

void CorePlayer::addWeakBinding(std::unique_ptr<WeakBinding> binding)
{
    m_weakBindings.push_back(std::move(binding));
}

} // namespace coreplayer
