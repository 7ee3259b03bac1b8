// The player core's stack limits and its stack-overflow error.

#include "player/vm/oxmcore/PlayerOxmCore.h"

#include "base/ScopedCount.h"
#include "base/vmpi/VMPIThreads.h"
#include "gc/heap/GCHeap.h"
#include "player/core/player/PlayerFacts.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "scriptblocks/player/ids/StackOverflowErrorIds.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/oxmcore/NativeStackHeadroom.h"

namespace coreplayer {

using namespace qorex;

namespace {

// The overflow that is no longer catchable while the stack has not recovered.
constexpr int32_t kUncatchableOverflow = 4;

} // namespace

// The player's stack low end plus the headroom the VM keeps on x86-64; a
// headless core uses the calling thread's. The first exception frame of an
// entry calls it: the stack has recovered from any earlier overflow.
void PlayerOxmCore::setStackLimitFromPlatform()
{
    uintptr_t low = m_player && stackLimitOf(*m_player) ? stackLimitOf(*m_player) : VMPI_threadStackLimit();
    m_normalStackLimit = low + kNativeStackHeadroom;
    m_overflowCount = 0;
    installStackLimit(m_normalStackLimit);
}

void PlayerOxmCore::installStackLimit(uintptr_t limit) { interrupts().setStackLimit(limit); }

void PlayerOxmCore::stackOverflow(Toplevel* toplevel)
{
    // An overflow while the error is made: nothing is left to make it with.
    if (m_overflowDepth >= 1)
        KKgc::GCHeap::instance()->abort();
    // More stack while the error is made.
    ++m_overflowCount;
    installStackLimit(m_normalStackLimit - kOverflowErrorStack);
    Exception* e;
    {
        base::ScopedDepth depth(m_overflowDepth);
        e = newPlayerErrorException(errorToplevel(toplevel), scriptblocks::player::classes::StackOverflowError::id,
                                    kStackOverflow, m_overflowCount < kUncatchableOverflow);
    }
    // Thrown with the limit lowered until the stack recovers; while it
    // has not, the fourth is not catchable.
    installStackLimit(m_normalStackLimit - kOverflowGraceStack);
    errors().throwException(e);
}

// A handler resumes: once the stack is back above the normal limit, the
// overflows are over.
void PlayerOxmCore::catchHook(int32_t)
{
    if (m_overflowCount > 0 && uintptr_t(__builtin_frame_address(0)) >= m_normalStackLimit) {
        m_overflowCount = 0;
        installStackLimit(m_normalStackLimit);
    }
}

} // namespace coreplayer
