/*
 * Gives the one-byte codes that say what kind of AMF0 value follows; the codec branches on them,
 * so the numbers are wire format.
 */
#pragma once
// The type markers of AMF0 values.

#include <cstdint>

namespace legacy {

enum Amf0Marker : uint8_t {
    kAmf0Number = 0x00,
    kAmf0Boolean = 0x01,
    kAmf0String = 0x02,
    kAmf0Object = 0x03,
    kAmf0MovieClip = 0x04,
    kAmf0Null = 0x05,
    kAmf0Undefined = 0x06,
    kAmf0Reference = 0x07,
    kAmf0EcmaArray = 0x08,
    kAmf0ObjectEnd = 0x09,
    kAmf0StrictArray = 0x0A,
    kAmf0Date = 0x0B,
    // Amf0StringKind::Long has this same value, 12, so both must agree.
    kAmf0LongString = 0x0C,
    kAmf0Unsupported = 0x0D,
    kAmf0RecordSet = 0x0E,
    kAmf0XmlDocument = 0x0F,
    kAmf0TypedObject = 0x10,
    kAmf0SwitchToAmf3 = 0x11,
};

} // namespace legacy
