#include "player/vm/telemetry/Amf3Tree.h"

#include <bit>
#include <unordered_map>

namespace coreplayer {

namespace {

constexpr uint32_t kMaxLength = (uint32_t(1) << 28) - 1;
constexpr int32_t kIntegerMin = -(int32_t(1) << 28);
constexpr int32_t kIntegerMax = (int32_t(1) << 28) - 1;

// ---- Writing. ----

class TreeWriter {
public:
    explicit TreeWriter(std::vector<uint8_t>& out) : m_out(out) { }

    bool value(const Amf3Node* node);

private:
    void byte(uint8_t b) { m_out.push_back(b); }
    void u29(uint32_t v);
    void u32(uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            byte(uint8_t(v >> shift));
    }
    void f64(double v)
    {
        const uint64_t bits = std::bit_cast<uint64_t>(v);
        u32(uint32_t(bits >> 32));
        u32(uint32_t(bits));
    }
    bool length(size_t n)
    {
        if (n > kMaxLength)
            return false;
        u29(uint32_t(n) << 1 | 1);
        return true;
    }
    bool string(const std::string& s);
    void raw(const void* data, size_t n) { m_out.insert(m_out.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n); }
    // Writes the reference and answers true for a node written before.
    bool reference(const Amf3Node* node);
    bool traits(const Amf3Traits& traits);
    bool named(const std::vector<std::pair<std::string, const Amf3Node*>>& pairs);
    bool body(const Amf3Node* node);

    std::vector<uint8_t>& m_out;
    std::unordered_map<std::string, uint32_t> m_strings;
    std::unordered_map<const Amf3Node*, uint32_t> m_objects;
    std::vector<Amf3Traits> m_traits;
};

void TreeWriter::u29(uint32_t v)
{
    if (v < 0x80) {
        byte(uint8_t(v));
    } else if (v < 0x4000) {
        byte(uint8_t(v >> 7 | 0x80));
        byte(uint8_t(v & 0x7F));
    } else if (v < 0x200000) {
        byte(uint8_t(v >> 14 | 0x80));
        byte(uint8_t((v >> 7 & 0x7F) | 0x80));
        byte(uint8_t(v & 0x7F));
    } else {
        byte(uint8_t(v >> 22 | 0x80));
        byte(uint8_t((v >> 15 & 0x7F) | 0x80));
        byte(uint8_t((v >> 8 & 0x7F) | 0x80));
        byte(uint8_t(v));
    }
}

bool TreeWriter::string(const std::string& s)
{
    if (s.empty()) {
        u29(1);
        return true;
    }
    if (auto found = m_strings.find(s); found != m_strings.end()) {
        u29(found->second << 1);
        return true;
    }
    if (!length(s.size()))
        return false;
    m_strings.emplace(s, uint32_t(m_strings.size()));
    raw(s.data(), s.size());
    return true;
}

bool TreeWriter::reference(const Amf3Node* node)
{
    if (auto found = m_objects.find(node); found != m_objects.end()) {
        u29(found->second << 1);
        return true;
    }
    m_objects.emplace(node, uint32_t(m_objects.size()));
    return false;
}

bool TreeWriter::traits(const Amf3Traits& traits)
{
    for (size_t i = 0; i < m_traits.size(); ++i) {
        if (m_traits[i] == traits) {
            u29(uint32_t(i) << 2 | 1);
            return true;
        }
    }
    if (traits.members.size() > (kMaxLength >> 3))
        return false;
    m_traits.push_back(traits);
    u29(uint32_t(traits.members.size()) << 4 | uint32_t(traits.dynamic) << 3 | 3);
    if (!string(traits.alias))
        return false;
    for (const std::string& member : traits.members)
        if (!string(member))
            return false;
    return true;
}

bool TreeWriter::named(const std::vector<std::pair<std::string, const Amf3Node*>>& pairs)
{
    for (const auto& [name, node] : pairs) {
        // An empty name would end the list early.
        if (name.empty())
            continue;
        if (!string(name) || !value(node))
            return false;
    }
    u29(1);
    return true;
}

bool TreeWriter::value(const Amf3Node* node)
{
    if (!node) {
        byte(1);
        return true;
    }
    switch (node->marker) {
    case 0:
    case 1:
    case 2:
    case 3:
        byte(node->marker);
        return true;
    case 4:
        if (node->integer < kIntegerMin || node->integer > kIntegerMax) {
            byte(5);
            f64(node->integer);
        } else {
            byte(4);
            u29(uint32_t(node->integer) & 0x1FFFFFFF);
        }
        return true;
    case 5:
        byte(5);
        f64(node->number);
        return true;
    case 6:
        byte(6);
        return string(node->text);
    default:
        if (node->marker > 17) {
            byte(1);
            return true;
        }
        byte(node->marker);
        return reference(node) || body(node);
    }
}

bool TreeWriter::body(const Amf3Node* node)
{
    switch (node->marker) {
    case 7:
    case 11:
        if (!length(node->text.size()))
            return false;
        raw(node->text.data(), node->text.size());
        return true;
    case 8:
        u29(1);
        f64(node->number);
        return true;
    case 9:
        if (!length(node->elements.size()) || !named(node->named))
            return false;
        for (const Amf3Node* element : node->elements)
            if (!value(element))
                return false;
        return true;
    case 10: {
        if (!traits(node->traits))
            return false;
        for (size_t i = 0; i < node->traits.members.size(); ++i)
            if (!value(i < node->elements.size() ? node->elements[i] : nullptr))
                return false;
        return !node->traits.dynamic || named(node->named);
    }
    case 12:
        if (!length(node->bytes.size()))
            return false;
        raw(node->bytes.data(), node->bytes.size());
        return true;
    case 13:
    case 14:
    case 15: {
        const size_t n = node->marker == 13 ? node->ints.size() : node->marker == 14 ? node->uints.size() : node->doubles.size();
        if (!length(n))
            return false;
        byte(node->flag);
        for (size_t i = 0; i < n; ++i) {
            if (node->marker == 13)
                u32(uint32_t(node->ints[i]));
            else if (node->marker == 14)
                u32(node->uints[i]);
            else
                f64(node->doubles[i]);
        }
        return true;
    }
    case 16:
        if (!length(node->elements.size()))
            return false;
        byte(node->flag);
        if (!string(node->text))
            return false;
        for (const Amf3Node* element : node->elements)
            if (!value(element))
                return false;
        return true;
    default: // 17
        if (!length(node->entries.size()))
            return false;
        byte(node->flag);
        for (const auto& [key, entry] : node->entries)
            if (!value(key) || !value(entry))
                return false;
        return true;
    }
}

// ---- Reading. ----

class TreeReader {
public:
    TreeReader(const uint8_t* data, size_t length, Amf3Tree& tree) : m_data(data), m_end(data + length), m_at(data), m_tree(tree) { }

    const Amf3Node* value(uint32_t depth);
    size_t consumed() const { return size_t(m_at - m_data); }
    const std::string& error() const { return m_error; }

private:
    bool fail(const char* why)
    {
        if (m_error.empty())
            m_error = why;
        return false;
    }
    size_t left() const { return size_t(m_end - m_at); }
    bool byte(uint8_t& b)
    {
        if (!left())
            return fail("the value ends early");
        b = *m_at++;
        return true;
    }
    bool u29(uint32_t& v);
    bool u32(uint32_t& v);
    bool f64(double& v);
    // Room for 'count' items of at least 'size' bytes each.
    bool room(uint64_t count, uint64_t size) { return count * size <= left() || fail("a count is larger than the bytes left"); }
    bool text(uint32_t length, std::string& out);
    bool string(std::string& out);
    bool traits(uint32_t header, Amf3Traits& out);
    bool named(std::vector<std::pair<std::string, const Amf3Node*>>& out, uint32_t depth);
    bool body(Amf3Node* node, uint32_t header, uint32_t depth);
    // 'count' values into the node's elements (the caller checked there is room).
    bool elements(Amf3Node* node, size_t count, uint32_t depth);

    const uint8_t* m_data;
    const uint8_t* m_end;
    const uint8_t* m_at;
    Amf3Tree& m_tree;
    std::string m_error;
    std::vector<std::string> m_strings;
    std::vector<const Amf3Node*> m_objects;
    std::vector<Amf3Traits> m_traits;
};

bool TreeReader::u29(uint32_t& v)
{
    v = 0;
    uint8_t b = 0;
    for (int i = 0; i < 3; ++i) {
        if (!byte(b))
            return false;
        if (!(b & 0x80)) {
            v = v << 7 | b;
            return true;
        }
        v = v << 7 | (b & 0x7F);
    }
    if (!byte(b))
        return false;
    v = v << 8 | b;
    return true;
}

bool TreeReader::u32(uint32_t& v)
{
    if (left() < 4)
        return fail("the value ends early");
    v = uint32_t(m_at[0]) << 24 | uint32_t(m_at[1]) << 16 | uint32_t(m_at[2]) << 8 | m_at[3];
    m_at += 4;
    return true;
}

bool TreeReader::f64(double& v)
{
    uint32_t high = 0, low = 0;
    if (!u32(high) || !u32(low))
        return false;
    v = std::bit_cast<double>(uint64_t(high) << 32 | low);
    return true;
}

bool TreeReader::text(uint32_t length, std::string& out)
{
    if (!room(length, 1))
        return false;
    out.assign(reinterpret_cast<const char*>(m_at), length);
    m_at += length;
    return true;
}

bool TreeReader::string(std::string& out)
{
    uint32_t u = 0;
    if (!u29(u))
        return false;
    if (!(u & 1)) {
        if ((u >> 1) >= m_strings.size())
            return fail("a string reference to nothing");
        out = m_strings[u >> 1];
        return true;
    }
    if (!text(u >> 1, out))
        return false;
    if (!out.empty())
        m_strings.push_back(out);
    return true;
}

bool TreeReader::traits(uint32_t header, Amf3Traits& out)
{
    if ((header & 3) == 1) {
        if ((header >> 2) >= m_traits.size())
            return fail("a traits reference to nothing");
        out = m_traits[header >> 2];
        return true;
    }
    if (header & 4)
        return fail("externalizable traits");
    const uint32_t count = header >> 4;
    out.dynamic = (header & 8) != 0;
    if (!string(out.alias) || !room(count, 1))
        return false;
    out.members.resize(count);
    for (std::string& member : out.members)
        if (!string(member))
            return false;
    m_traits.push_back(out);
    return true;
}

bool TreeReader::named(std::vector<std::pair<std::string, const Amf3Node*>>& out, uint32_t depth)
{
    for (;;) {
        std::string name;
        if (!string(name))
            return false;
        if (name.empty())
            return true;
        const Amf3Node* node = value(depth + 1);
        if (!node)
            return false;
        out.emplace_back(std::move(name), node);
    }
}

bool TreeReader::elements(Amf3Node* node, size_t count, uint32_t depth)
{
    node->elements.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const Amf3Node* element = value(depth + 1);
        if (!element)
            return false;
        node->elements.push_back(element);
    }
    return true;
}

const Amf3Node* TreeReader::value(uint32_t depth)
{
    if (depth > kMaxAmf3Depth) {
        fail("values nested too deeply");
        return nullptr;
    }
    uint8_t marker = 0;
    if (!byte(marker))
        return nullptr;
    switch (marker) {
    case 0:
    case 1:
    case 2:
    case 3:
        return m_tree.make(marker);
    case 4: {
        uint32_t u = 0;
        if (!u29(u))
            return nullptr;
        return m_tree.makeInteger(int32_t(u << 3) >> 3);
    }
    case 5: {
        double d = 0;
        if (!f64(d))
            return nullptr;
        return m_tree.makeDouble(d);
    }
    case 6: {
        std::string s;
        if (!string(s))
            return nullptr;
        return m_tree.makeString(std::move(s));
    }
    default:
        break;
    }
    if (marker > 17) {
        fail("an unknown marker");
        return nullptr;
    }
    uint32_t header = 0;
    if (!u29(header))
        return nullptr;
    if (!(header & 1)) {
        if ((header >> 1) >= m_objects.size()) {
            fail("an object reference to nothing");
            return nullptr;
        }
        const Amf3Node* earlier = m_objects[header >> 1];
        if (earlier->marker != marker) {
            fail("a reference to a value of another kind");
            return nullptr;
        }
        return earlier;
    }
    Amf3Node* node = m_tree.make(marker);
    // Entered before its children, which may refer back to it.
    m_objects.push_back(node);
    return body(node, header, depth) ? node : nullptr;
}

bool TreeReader::body(Amf3Node* node, uint32_t header, uint32_t depth)
{
    const uint32_t count = header >> 1;
    switch (node->marker) {
    case 7:
    case 11:
        return text(count, node->text);
    case 8:
        return f64(node->number);
    case 9: {
        return room(count, 1) && named(node->named, depth) && elements(node, count, depth);
    }
    case 10: {
        if (!traits(header, node->traits))
            return false;
        return elements(node, node->traits.members.size(), depth) && (!node->traits.dynamic || named(node->named, depth));
    }
    case 12:
        if (!room(count, 1))
            return false;
        node->bytes.assign(m_at, m_at + count);
        m_at += count;
        return true;
    case 13:
    case 14:
    case 15: {
        uint8_t fixed = 0;
        if (!byte(fixed) || !room(count, node->marker == 15 ? 8 : 4))
            return false;
        node->flag = fixed != 0;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t v = 0;
            double d = 0;
            if (node->marker == 15) {
                f64(d);
                node->doubles.push_back(d);
            } else {
                u32(v);
                if (node->marker == 13)
                    node->ints.push_back(int32_t(v));
                else
                    node->uints.push_back(v);
            }
        }
        return true;
    }
    case 16: {
        uint8_t fixed = 0;
        if (!byte(fixed) || !string(node->text) || !room(count, 1))
            return false;
        node->flag = fixed != 0;
        return elements(node, count, depth);
    }
    default: { // 17
        uint8_t weak = 0;
        if (!byte(weak) || !room(count, 2))
            return false;
        node->flag = weak != 0;
        node->entries.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            const Amf3Node* key = value(depth + 1);
            const Amf3Node* entry = key ? value(depth + 1) : nullptr;
            if (!entry)
                return false;
            node->entries.emplace_back(key, entry);
        }
        return true;
    }
    }
}

} // namespace

Amf3Node* Amf3Tree::make(uint8_t marker)
{
    Amf3Node& node = m_nodes.emplace_back();
    node.marker = marker;
    return &node;
}

Amf3Node* Amf3Tree::makeInteger(int32_t value)
{
    Amf3Node* node = make(4);
    node->integer = value;
    return node;
}

Amf3Node* Amf3Tree::makeDouble(double value)
{
    Amf3Node* node = make(5);
    node->number = value;
    return node;
}

Amf3Node* Amf3Tree::makeString(std::string text)
{
    Amf3Node* node = make(6);
    node->text = std::move(text);
    return node;
}

bool writeAmf3Tree(const Amf3Node* root, std::vector<uint8_t>& out)
{
    const size_t start = out.size();
    TreeWriter writer(out);
    if (writer.value(root))
        return true;
    out.resize(start);
    return false;
}

const Amf3Node* readAmf3Tree(const uint8_t* data, size_t length, Amf3Tree& tree, std::string& error, size_t* consumed)
{
    TreeReader reader(data, length, tree);
    const Amf3Node* root = reader.value(0);
    error = root ? std::string() : reader.error();
    if (consumed)
        *consumed = root ? reader.consumed() : 0;
    return root;
}

} // namespace coreplayer
