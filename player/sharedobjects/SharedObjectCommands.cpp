// The numbered commands of a local shared object: what the compiled methods
// of SharedObject send through invoke. Remote objects (connect, send and
// the fps of their change messages) need a media-server connection, which
// this player has none of: a local object never connects, has nothing to
// send and keeps no send interval.

#include "player/sharedobjects/SharedObjectNatives.h"

#include "vm/core/atoms/Atom.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"

#include <algorithm>

namespace coreplayer {

using namespace qorex;

namespace {

enum Command : uint32_t { kConnect = 0, kSend = 1, kFlush = 2, kClose = 3, kGetSize = 4, kSetFps = 5, kClear = 6 };

// The minimum disk space a flush asks for: its first argument when that is
// a number, negative counting as 0.
double minimumDiskSpace(const Atom* args, uint32_t count)
{
    if (count == 0 || !isNumberAtom(args[0]))
        return 0;
    return std::max(0.0, numberAtomValue(args[0]));
}

} // namespace

Atom SharedObjectObject::runCommand(Toplevel* top, uint32_t command, const Atom* args, uint32_t count)
{
    storage::SharedObjectImpl* shared = m_shared;
    if (!shared)
        return kUndefinedAtom;
    switch (command) {
    case kConnect:
        // Connecting first closes the object (for a local one: flushes it).
        if (count > 0)
            shared->flush();
        return kFalseAtom;
    case kFlush:
        return booleanAtom(shared->flush(minimumDiskSpace(args, count)));
    case kClose:
        shared->flush();
        return kUndefinedAtom;
    case kGetSize:
        return top->core()->uintToAtom(shared->size());
    case kClear:
        resetData();
        shared->setDirty();
        shared->flush(0, true);
        return kUndefinedAtom;
    case kSend:
    case kSetFps:
    default:
        return kUndefinedAtom;
    }
}

} // namespace coreplayer
