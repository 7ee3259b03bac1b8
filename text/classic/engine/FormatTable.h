#pragma once
// A field's table of distinct formats. Characters hold 16-bit indices, so
// the table holds at most 65536 entries; when it is full the field drops
// the entries no character uses and renumbers (compact), and an insertion
// that still finds no room fails. Entries are found through a hash of the
// fields equality reads, the lowest equal index first.

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace coreplayer::text {

template <class Format, bool (*Equal)(const Format&, const Format&), size_t (*Hash)(const Format&)>
class FormatTable {
public:
    static constexpr size_t kMaxEntries = 0x10000;
    static constexpr int32_t kFull = -1;

    // The index of an equal entry, appending a copy when there is none;
    // kFull when a copy would not fit.
    int32_t intern(const Format& f)
    {
        const size_t hash = Hash(f);
        std::vector<int32_t>& bucket = m_index[hash];
        for (int32_t i : bucket)
            if (Equal(m_entries[size_t(i)], f))
                return i;
        if (m_entries.size() >= kMaxEntries)
            return kFull;
        m_entries.push_back(f);
        bucket.push_back(int32_t(m_entries.size() - 1));
        return int32_t(m_entries.size() - 1);
    }

    // Keeps the entries marked in 'used' (one flag per entry), in order;
    // 'renumber' receives each old index's new one.
    void compact(const std::vector<bool>& used, std::vector<uint16_t>& renumber)
    {
        renumber.assign(m_entries.size(), 0);
        size_t kept = 0;
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (!used[i])
                continue;
            if (kept != i)
                m_entries[kept] = m_entries[i];
            renumber[i] = uint16_t(kept++);
        }
        m_entries.resize(kept);
        m_index.clear();
        for (size_t i = 0; i < m_entries.size(); ++i)
            m_index[Hash(m_entries[i])].push_back(int32_t(i));
    }

    const Format* at(int32_t index) const
    {
        return index >= 0 && size_t(index) < m_entries.size() ? &m_entries[size_t(index)] : nullptr;
    }
    // An entry whose cached metrics the caller fills (they take no part in
    // equality or the hash); the index must be in the table.
    Format& mutableAt(int32_t index) { return m_entries[size_t(index)]; }
    int32_t count() const { return int32_t(m_entries.size()); }
    size_t bytes() const { return m_entries.capacity() * sizeof(Format); }
    // Changes one entry in place (fields equality reads included); the
    // index is rebuilt after.
    template <class Fn>
    void modifyAt(int32_t index, Fn&& fn)
    {
        fn(m_entries[size_t(index)]);
        m_index.clear();
        for (size_t i = 0; i < m_entries.size(); ++i)
            m_index[Hash(m_entries[i])].push_back(int32_t(i));
    }
    // Changes every entry in place; the index is rebuilt after.
    template <class Fn>
    void forEach(Fn&& fn)
    {
        for (Format& f : m_entries)
            fn(f);
        m_index.clear();
        for (size_t i = 0; i < m_entries.size(); ++i)
            m_index[Hash(m_entries[i])].push_back(int32_t(i));
    }

private:
    std::vector<Format> m_entries;
    std::unordered_map<size_t, std::vector<int32_t>> m_index;
};

} // namespace coreplayer::text
