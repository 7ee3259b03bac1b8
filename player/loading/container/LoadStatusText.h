#pragma once
// What a movie load's status means, in words, for the lines the runners
// print ("not a movie: no movie header").

#include "player/loading/container/QvxLoadStatus.h"

namespace coreplayer {

constexpr const char* describeLoadStatus(QvxLoadStatus status)
{
    switch (status) {
    case QvxLoadStatus::Ok:
        return "loaded";
    case QvxLoadStatus::InvalidHeader:
        return "not a movie: no movie header";
    case QvxLoadStatus::OutOfMemory:
        return "the announced length is too large";
    case QvxLoadStatus::DecompressionFailed:
        return "the body does not decompress";
    case QvxLoadStatus::RefusedAttachment:
        return "refused: the response asks to be saved, not shown";
    }
    return "an unknown load status";
}

} // namespace coreplayer
