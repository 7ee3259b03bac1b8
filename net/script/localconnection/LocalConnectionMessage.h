#pragma once
// The AMF0 message a LocalConnection send puts into the shared block, and
// how a receiver reads it back. The values, in order: the qualified target
// name; the sender's domain; for listener version 2 and up two Booleans
// (the sender uses exact domains, its URL is https); for version 3 and up
// two numbers (the sender's sandbox type and content version) and, for
// sandbox type 1, the sender's file path; for version 4 and up the number
// 0; the method name; then the arguments, the last one first.
//
// A receiver tells the four header forms apart value by value (6 oldest,
// 9 newest); any other kind where a string, Boolean or number belongs is a
// malformed header. The block is written by other players: nothing here
// reads past the bytes given.

#include "legacy/objects/ScriptAtom.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace legacy { class ScriptHeap; }

namespace coreplayer {

// What a movie on either end tells of itself.
struct LocalConnectionParty {
    // The domain by the old rules (the last two labels of a host) and the
    // exact one.
    std::string domain;
    std::string exactDomain;
    bool exactDomains = false;
    bool https = false;
    int sandboxType = 0;
    int contentVersion = 0;
    // The movie's file path (local-with-files content).
    std::string filePath;
};

// A message's header as read.
struct LocalConnectionHeader {
    // The sandbox type a domain of an application stands for.
    static constexpr int kApplicationSandbox = 5;

    int form = 6;
    std::string target;
    std::string senderDomain;
    bool exactDomains = false;
    bool https = false;
    // Forms 8 and 9 only (absent: 1).
    std::optional<int> sandboxType;
    std::optional<double> contentVersion;
    std::string filePath;
    std::string method;
};

// The message for a listener of 'version' (its entry's digit); arguments
// are written last first. Empty when a value could not be written.
std::vector<uint8_t> writeLocalConnectionMessage(legacy::ScriptHeap& heap, const std::string& target, const LocalConnectionParty& sender,
    int version, const std::string& method, std::span<const legacy::ScriptAtom> arguments);

// The header of 'bytes', with the offset where the arguments start; none
// when it is malformed.
std::optional<LocalConnectionHeader> readLocalConnectionHeader(
    legacy::ScriptHeap& heap, const uint8_t* bytes, size_t length, size_t& argumentsAt);
// The arguments after the header, in the order of the call (the first
// argument first); reading stops at the first value that does not decode.
std::vector<legacy::ScriptAtom> readLocalConnectionArguments(legacy::ScriptHeap& heap, const uint8_t* bytes, size_t length);

} // namespace coreplayer
