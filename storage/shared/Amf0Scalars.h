#pragma once
// The scalar values of AMF0 (number, boolean, string, long string, null,
// undefined), which is all a remote shared object's AMF0 traffic carries
// here: send-message arguments, and change values of AMF0 messages. There
// is no AMF0 codec of objects and arrays in this runtime: writing one
// raises Error 1001, and reading one answers false, which ends the message
// being read.

#include "storage/shared/SharedObjectFile.h"
#include "vm/core/atoms/Atom.h"

#include <cstddef>
#include <cstdint>

namespace qorex {
class Toplevel;
}

namespace storage {

// Appends 'value' (integers as numbers); Error 1001 for any other value.
void writeAmf0Scalar(qorex::Toplevel* top, qorex::Atom value, Bytes& out);

// Reads one scalar at 'position' (moved past it) without reading past
// 'size'; false for a value of another marker or one cut short.
bool readAmf0Scalar(qorex::Toplevel* top, const uint8_t* data, size_t size, size_t& position, qorex::Atom& value);

} // namespace storage
