#pragma once
// The steps of the MessageChannel natives around Channel: who may send and
// receive, the script errors, the telemetry spans and the items of values.
// IOError 3738 is raised only while the calling worker is alive (the
// primordial worker, or one that is neither terminated nor being
// terminated); otherwise the call fails silently.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class Channel;
class Isolate;
class OxmCore;
class Toplevel;

// ArgumentError 3736 unless 'caller' is the channel's sender; IOError 3738
// when the channel is not open, or the send failed and it no longer is.
// 'queueLimit' as Channel::send. True when the message was sent. Objects
// are sent from, and received into, 'toplevel' (see makeMessageItem).
bool sendMessage(OxmCore* core, Channel& channel, Isolate& caller, Atom value, int32_t queueLimit = -1,
                 Toplevel* toplevel = nullptr);

// ArgumentError 3737 unless 'caller' is the channel's receiver; IOError 3738
// when the channel is closed, and when a blocking receive got nothing and
// the channel is closed. Undefined when nothing was taken.
Atom receiveMessage(OxmCore* core, Channel& channel, Isolate& caller, bool block, Toplevel* toplevel = nullptr);

} // namespace qorex
