/*
 * Converts a UTF-16 host name to ASCII one label at a time. The public function checks its
 * arguments and clears the output, the domain step cuts the input at separators, and the label
 * step turns each piece into a local buffer that is appended to the output. The first error code
 * stops the work and travels back unchanged to the caller's error pointer.
 */
#include "net/idna/IdnaDomain.h"

#include "net/idna/IdnaErrors.h"
#include "net/idna/Nameprep.h"
#include "net/idna/Punycode.h"

#include <cstring>

namespace qnet {

namespace {

bool isSeparator(char16_t unit)
{
    return unit == 0x002E || unit == 0x3002 || unit == 0xFF0E || unit == 0xFF61;
}

bool isLetterDigitHyphen(uint32_t point)
{
    return (point >= 'a' && point <= 'z') || (point >= 'A' && point <= 'Z') || (point >= '0' && point <= '9')
        || point == '-';
}

// Label steps:
// 1. More than 128 units: too long.
// 2. A label with a unit above 127 goes through Nameprep; otherwise its
//    units are its code points, unchanged.
// 3. STD3: ASCII other than letters, digits and "-" is refused; so is a
//    "-" at either end.
// 4. A non-ASCII label must not already carry "xn--"; it becomes "xn--"
//    and its Punycode. Either way the result has 1 to 63 characters.
// 'out' holds kIdnaAceBufferBytes; 0 or an IdnaError code.
int labelToASCII(const char16_t* label, size_t count, char* out, size_t* length)
{
    // This bound also keeps the unchecked ASCII copy below inside 'points', which has room for
    // 256.
    if (count > size_t(kIdnaMaxLabelUnits))
        return IdnaError::kTooLong;
    uint32_t points[kNameprepMaxPoints];
    size_t pointCount = 0;
    bool nonASCII = false;
    for (size_t i = 0; i < count; ++i)
        nonASCII |= label[i] > 127;
    if (nonASCII) {
        if (int rc = nameprep(label, count, points, &pointCount))
            return rc;
    } else {
        for (size_t i = 0; i < count; ++i)
            points[pointCount++] = label[i];
    }
    bool encode = false;
    for (size_t i = 0; i < pointCount; ++i) {
        // Tested after Nameprep, so ASCII that comes out of a decomposition is caught too: U+00A0
        // becomes a space and is refused here.
        if (points[i] < 128 && !isLetterDigitHyphen(points[i]))
            return IdnaError::kNotLetterDigitHyphen;
        encode |= points[i] > 127;
    }
    if (pointCount > 0 && (points[0] == '-' || points[pointCount - 1] == '-'))
        return IdnaError::kHyphenAtEdge;
    size_t written = 0;
    if (encode) {
        // Only a label about to be encoded gets here; an all-ASCII label that starts with "xn--"
        // is copied unchanged.
        if (pointCount >= 4 && points[0] == 'x' && points[1] == 'n' && points[2] == '-' && points[3] == '-')
            return IdnaError::kAlreadyAce;
        char encoded[kIdnaAceBufferBytes];
        size_t encodedLength = 0;
        switch (punycodeEncode(points, pointCount, encoded, sizeof encoded, &encodedLength)) {
        case PunycodeResult::OutputFull: return IdnaError::kBadArgument;
        case PunycodeResult::Overflow: return IdnaError::kTooLong;
        case PunycodeResult::Ok: break;
        }
        // Guards the copy into 'out'; the stricter limit of 63 is applied further down, to both
        // kinds of label.
        if (4 + encodedLength > size_t(kIdnaAceBufferBytes))
            return IdnaError::kTooLong;
        std::memcpy(out, "xn--", 4);
        std::memcpy(out + 4, encoded, encodedLength);
        written = 4 + encodedLength;
    } else {
        for (size_t i = 0; i < pointCount; ++i)
            out[i] = char(points[i]);
        written = pointCount;
    }
    if (written < 1 || written > 63)
        return IdnaError::kLabelLength;
    *length = written;
    return 0;
}

// The domain step; 0 or an IdnaError code.
int domainToASCII(const char16_t* input, int32_t count, char* output, int32_t capacity, int32_t* length)
{
    // A capacity of 256 to 1023 passes the public function's check and fails here, so the caller
    // sees 4 with kBadArgument.
    if (capacity < kIdnaDomainCapacity)
        return IdnaError::kBadArgument;
    if (count > kIdnaMaxInputUnits)
        return IdnaError::kTooLong;
    size_t used = 0;
    int32_t start = 0;
    // The loop runs one step past the last unit, so that the end of the input closes the last
    // label as a separator would. That step must not read input[count], hence the test of atEnd
    // first.
    for (int32_t i = 0; i <= count; ++i) {
        bool atEnd = i == count;
        if (!atEnd && !isSeparator(input[i]))
            continue;
        // An empty label adds nothing but its separator is still written: "a..b" stays "a..b", and
        // a leading or trailing dot is kept.
        if (i > start) {
            char label[kIdnaAceBufferBytes];
            size_t labelLength = 0;
            if (int rc = labelToASCII(input + start, size_t(i - start), label, &labelLength))
                return rc;
            // With the capacity check above, this keeps the copy inside the output.
            if (used + labelLength > size_t(kIdnaMaxOutputBytes))
                return IdnaError::kTooLong;
            std::memcpy(output + used, label, labelLength);
            used += labelLength;
        }
        if (!atEnd) {
            if (used + 1 > size_t(kIdnaMaxOutputBytes))
                return IdnaError::kTooLong;
            output[used++] = '.';
        }
        start = i + 1;
    }
    *length = int32_t(used);
    return 0;
}

} // namespace

int idnaDomainToASCII(const char16_t* input, int32_t count, char* output, int32_t* capacity, int32_t* error)
{
    if (!input || !output || !capacity || !error || count <= 0 || *capacity < kIdnaMinOutputCapacity)
        return 1;
    std::memset(output, 0, size_t(*capacity));
    int32_t length = 0;
    int rc = domainToASCII(input, count, output, *capacity, &length);
    *error = rc;
    // After a failure the output can hold the labels converted so far, and '*capacity' keeps its
    // old value.
    if (rc != 0)
        return 4;
    *capacity = length;
    return 0;
}

} // namespace qnet
