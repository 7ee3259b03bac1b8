#pragma once
// What the stream-playing movies share: a NetStream on a null connection
// that plays null takes the bytes of the movie's StreamPlayBytes in pieces
// through appendBytes, then the end of the sequence; and the stream
// controls the movie's parameters schedule by frame.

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
inline constinit script::Literal kFramesName {"frames"};
inline constinit script::Literal kLoaderInfoName {"loaderInfo"};
inline constinit script::Literal kParametersName {"parameters"};
inline constinit script::Literal kPauseName {"pause"};
inline constinit script::Literal kPauseAtName {"pauseAt"};
inline constinit script::Literal kResumeName {"resume"};
inline constinit script::Literal kResumeAtName {"resumeAt"};
inline constinit script::Literal kSeekName {"seek"};
inline constinit script::Literal kSeekAtName {"seekAt"};
inline constinit script::Literal kSeekToName {"seekTo"};

// Appends bytes [from, to) of StreamPlayBytes (to below 0: its end) to
// 'stream' in pieces of 'piece' bytes (at least 1; below 0: at once);
// returns the appends made.
inline int appendStreamPlayRange(script::Env env, Atom stream, int from, int to, int piece)
{
    const Atom bytes = script::construct(env, script::global(env, classes::StreamPlayBytes::names::self), {});
    const int length = int(script::toNumber(env, script::getProperty(env, bytes, kLengthName)));
    const int end = to < 0 ? length : std::min(to, length);
    const int size = std::max(1, piece < 0 ? end - from : piece);
    script::setProperty(env, bytes, kPositionName, num(env, from));
    int appended = 0;
    for (int at = from; at < end; at += size) {
        const Atom part = newNamed(env, "zolvo.utils.ByteArray");
        script::callProperty(env, bytes, kReadBytesName, {part, num(env, 0), num(env, std::min(size, end - at))});
        script::callProperty(env, stream, kAppendBytesName, {part});
        ++appended;
    }
    return appended;
}

// Plays null on 'stream' and appends StreamPlayBytes in pieces of 'piece'
// bytes (at least 1; below 0: at once), then ends the sequence; returns the
// appends made.
inline int appendStreamPlayBytes(script::Env env, Atom stream, int piece)
{
    script::callProperty(env, stream, kPlayName, {kNullObjectAtom});
    const int appended = appendStreamPlayRange(env, stream, 0, -1, piece);
    script::callProperty(env, stream, kAppendBytesActionName, {str(env, "endSequence")});
    return appended;
}

// Called at each enterFrame of the movie 'me' (whose "frames" counts them,
// from 1): on the frame "seekAt" it seeks 'stream' to "seekTo" seconds, on
// "pauseAt" it pauses and on "resumeAt" it resumes, logging "seek S",
// "pause" and "resume".
inline void controlStreamAtFrame(script::Env env, Atom me, Atom stream)
{
    const int frame = int(script::toNumber(env, script::getProperty(env, me, kFramesName))) + 1;
    script::setProperty(env, me, kFramesName, num(env, frame));
    const Atom parameters = script::getProperty(env, script::getProperty(env, me, kLoaderInfoName), kParametersName);
    if (frame == int(numberParameter(env, parameters, kSeekAtName, -1))) {
        const Atom to = script::getProperty(env, parameters, kSeekToName);
        log(env, "seek " + text(env, to));
        script::callProperty(env, stream, kSeekName, {num(env, script::toNumber(env, to))});
    }
    if (frame == int(numberParameter(env, parameters, kPauseAtName, -1))) {
        log(env, "pause");
        script::callProperty(env, stream, kPauseName, {});
    }
    if (frame == int(numberParameter(env, parameters, kResumeAtName, -1))) {
        log(env, "resume");
        script::callProperty(env, stream, kResumeName, {});
    }
}

} // namespace qorex::scriptblocks::cliptest::support
