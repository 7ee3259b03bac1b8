#pragma once
// What the stream-playing movies share: a NetStream on a null connection
// that plays null takes the bytes of the movie's StreamPlayBytes in pieces
// through appendBytes, then the end of the sequence.

#include "scriptblocks/cliptest/classes/StreamPlayBytes.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include <algorithm>

namespace qorex::scriptblocks::cliptest::support {

inline constinit script::Literal kAppendBytesName {"appendBytes"};
inline constinit script::Literal kAppendBytesActionName {"appendBytesAction"};
inline constinit script::Literal kLengthName {"length"};
inline constinit script::Literal kPlayName {"play"};
inline constinit script::Literal kPositionName {"position"};
inline constinit script::Literal kReadBytesName {"readBytes"};

// Plays null on 'stream' and appends StreamPlayBytes in pieces of 'piece'
// bytes (at least 1; below 0: at once), then ends the sequence; returns the
// appends made.
inline int appendStreamPlayBytes(script::Env env, Atom stream, int piece)
{
    script::callProperty(env, stream, kPlayName, {kNullObjectAtom});
    const Atom bytes = script::construct(env, script::global(env, classes::StreamPlayBytes::names::self), {});
    const int total = int(script::toNumber(env, script::getProperty(env, bytes, kLengthName)));
    const int size = std::max(1, piece < 0 ? total : piece);
    int appended = 0;
    for (int at = 0; at < total; at += size) {
        const Atom part = newNamed(env, "zolvo.utils.ByteArray");
        script::callProperty(env, bytes, kReadBytesName, {part, num(env, 0), num(env, std::min(size, total - at))});
        script::callProperty(env, stream, kAppendBytesName, {part});
        ++appended;
    }
    script::callProperty(env, stream, kAppendBytesActionName, {str(env, "endSequence")});
    return appended;
}

// Appends StreamPlayBytes from byte 'from' to the end at once.
inline void appendStreamPlayBytesFrom(script::Env env, Atom stream, int from)
{
    const Atom bytes = script::construct(env, script::global(env, classes::StreamPlayBytes::names::self), {});
    const Atom part = newNamed(env, "zolvo.utils.ByteArray");
    script::setProperty(env, bytes, kPositionName, num(env, from));
    script::callProperty(env, bytes, kReadBytesName, {part});
    script::callProperty(env, stream, kAppendBytesName, {part});
}

} // namespace qorex::scriptblocks::cliptest::support
