#pragma once
// The AMF3 type markers, one byte in front of every value; 255 is the kind
// of an Amf3Value that holds nothing.

#include <cstdint>

namespace services::telemetry::amf3 {

enum Marker : uint8_t {
    kUndefined = 0,
    kNull = 1,
    kFalse = 2,
    kTrue = 3,
    kInteger = 4,
    kDouble = 5,
    kString = 6,
    kXmlDocument = 7,
    kDate = 8,
    kArray = 9,
    kObject = 10,
    kXml = 11,
    kByteArray = 12,
    kIntVector = 13,
    kUintVector = 14,
    kDoubleVector = 15,
    kObjectVector = 16,
    kDictionary = 17,
    kLastMarker = 17,
    kNone = 255,
};

// The 29-bit integer range of marker 4.
constexpr int32_t kMinInteger = -(int32_t(1) << 28);
constexpr int32_t kMaxInteger = (int32_t(1) << 28) - 1;
// Lengths and counts carry 28 bits after their flag bit.
constexpr uint32_t kMaxLength = (uint32_t(1) << 28) - 1;

// Reader errors.
enum Error : int32_t {
    kNoError = 0,
    kBadData = 1,      // an unexpected marker, a reference to nothing, a size past every limit
    kNeedMoreData = 2, // the source ran out
    kOutOfMemory = 3,
};

constexpr bool isComplexMarker(uint8_t marker) { return marker >= kXmlDocument && marker <= kLastMarker && marker != kDouble; }

} // namespace services::telemetry::amf3
