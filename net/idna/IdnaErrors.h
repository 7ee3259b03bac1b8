#pragma once
// The result codes of the domain-name conversion (0 is success).

namespace qnet::IdnaError {

constexpr int kBadArgument = 1;         // also: the Punycode output buffer is full
constexpr int kTooLong = 3;             // input, output, label or ACE label; Punycode overflow
constexpr int kProhibited = 201;
constexpr int kNulInLabel = 202;
constexpr int kRightToLeftPlacement = 203;
constexpr int kMixedDirections = 204;
constexpr int kNormalizedTooLong = 207;
constexpr int kNotLetterDigitHyphen = 300;
constexpr int kHyphenAtEdge = 301;
constexpr int kAlreadyAce = 302;
constexpr int kLabelLength = 303;
constexpr int kUnpairedSurrogate = 400;

} // namespace qnet::IdnaError
