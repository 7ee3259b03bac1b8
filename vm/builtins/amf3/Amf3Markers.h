#pragma once
// The AMF3 value markers and the limits the writer and reader share.

#include <cstdint>

namespace qorex::amf3 {

enum Marker : uint8_t {
    kUndefined = 0,
    kNull = 1,
    kFalse = 2,
    kTrue = 3,
    kInteger = 4,
    kDouble = 5,
    kString = 6,
    kXMLDocument = 7,
    kDate = 8,
    kArray = 9,
    kObject = 10,
    kXML = 11,
    kByteArray = 12,
    kVectorInt = 13,
    kVectorUint = 14,
    kVectorDouble = 15,
    kVectorObject = 16,
    kDictionary = 17,
    kLastMarker = 19,
};

constexpr uint32_t kU29Max = 0x1FFFFFFF;

} // namespace qorex::amf3
