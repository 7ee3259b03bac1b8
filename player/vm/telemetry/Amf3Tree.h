#pragma once
// AMF3 value trees: the form in which telemetry carries script values. A
// tree owns its nodes; a node reached twice (an object met twice in one
// value, or an object reference in received bytes) is one node shared by
// its parents, which the writer sends once and then as a reference. Trees
// hold nothing collected; they go from the script side to the connection
// and back (ScriptAmf3.h converts).
//
// Markers are those of the AMF3 format (0 undefined ... 17 dictionary).

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace coreplayer {

// The class description of an object node: its alias ("" for anonymous
// traits), its sealed member names in order, and whether dynamic members
// follow. Externalizable traits are never made (their bodies are the
// class's own format) and are refused on reading.
struct Amf3Traits {
    std::string alias;
    std::vector<std::string> members;
    bool dynamic = false;

    bool operator==(const Amf3Traits&) const = default;
};

struct Amf3Node {
    uint8_t marker = 1;
    int32_t integer = 0;            // 4
    double number = 0;              // 5 and the date's time (8)
    std::string text;               // 6, 7, 11; the element type alias of 16
    std::vector<uint8_t> bytes;     // 12
    bool flag = false;              // the fixed flag of 13-16, weak keys of 17
    std::vector<int32_t> ints;      // 13
    std::vector<uint32_t> uints;    // 14
    std::vector<double> doubles;    // 15
    // The dense part of 9, the elements of 16, the sealed values of 10 in
    // the order of the traits' members.
    std::vector<const Amf3Node*> elements;
    // The associative part of 9 and the dynamic members of 10.
    std::vector<std::pair<std::string, const Amf3Node*>> named;
    // The pairs of 17.
    std::vector<std::pair<const Amf3Node*, const Amf3Node*>> entries;
    Amf3Traits traits;              // 10
};

class Amf3Tree {
public:
    Amf3Tree() = default;
    Amf3Tree(const Amf3Tree&) = delete;
    Amf3Tree& operator=(const Amf3Tree&) = delete;

    Amf3Node* make(uint8_t marker);
    Amf3Node* makeInteger(int32_t value);
    Amf3Node* makeDouble(double value);
    Amf3Node* makeString(std::string text);
    size_t size() const { return m_nodes.size(); }

private:
    std::deque<Amf3Node> m_nodes;   // stable addresses
};

// The bytes of 'root' in AMF3. Strings, traits and referenced nodes met
// again are written as references. Integers outside the 29-bit range are
// sent as doubles.
// False, with nothing appended, for a length beyond the format's 2^28 - 1.
bool writeAmf3Tree(const Amf3Node* root, std::vector<uint8_t>& out);

// One value read from 'data' into 'tree'. Null on malformed input, with
// the reason in 'error': a truncated value, a reference to nothing, an
// unknown marker, externalizable traits, nesting deeper than
// kMaxAmf3Depth, or a count larger than the bytes left. 'consumed' gets
// the bytes the value took.
constexpr uint32_t kMaxAmf3Depth = 256;
const Amf3Node* readAmf3Tree(const uint8_t* data, size_t length, Amf3Tree& tree, std::string& error, size_t* consumed = nullptr);

} // namespace coreplayer
