#pragma once
// A movie's character dictionary: 128 buckets by id & 0x7f, each a singly
// linked list with the newest entry first; the freed list; the export table
// and the two font tables. The string-keyed tables compare their keys
// ignoring ASCII case and own them.
//
// The dictionary owns its entries. A freed entry (FreeCharacter) keeps its
// memory on the freed list with the id 0xfff3, so nodes that still show it
// stay valid until the movie goes.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace coreplayer {

class CorePlayer;
class MovieCharacter;
class NodeTimeline;
class SCharacter;

class CharacterDictionary {
public:
    static constexpr int kBuckets = 128;
    static constexpr uint16_t kFreedId = 0xfff3;

    CharacterDictionary() = default;
    ~CharacterDictionary();
    CharacterDictionary(const CharacterDictionary&) = delete;
    CharacterDictionary& operator=(const CharacterDictionary&) = delete;

    // A new entry of kind 0 owned by 'owner'; null when the id exists.
    MovieCharacter* create(NodeTimeline* owner, uint16_t id);
    // The first entry with the id, placeholders followed to what they stand
    // for (null when the chain ends).
    SCharacter* find(uint16_t id) const;
    // The entry itself (a placeholder stays one).
    MovieCharacter* entry(uint16_t id) const;
    // Unlinks every entry with the id: 'free' deletes them; otherwise a
    // bitmap's pixels are released and each goes to the freed list as 0xfff3.
    void remove(uint16_t id, bool free, CorePlayer* player);
    struct Disposer {
        void operator()(MovieCharacter* character) const;
    };
    using Owned = std::unique_ptr<MovieCharacter, Disposer>;
    const std::vector<Owned>& freed() const { return m_freed; }
    int32_t count() const { return m_count; }
    // Deletes every entry (a movie that restarts loading).
    void clear();

    // ---- Export table ----
    // Exports 'character' under 'name': a different character that held the
    // name loses its export name.
    void exportCharacter(MovieCharacter* character, const std::string& name);
    // By name in any letter case, or only as written with 'exactCase'.
    MovieCharacter* exported(std::string_view name, bool exactCase = false) const;
    // The imported names (from version 6): 'placeholder' takes 'name', and
    // an older placeholder that held it loses it. Found in any letter case.
    void nameImport(MovieCharacter* placeholder, const std::string& name);
    MovieCharacter* imported(std::string_view name) const;

    // ---- Font tables ----
    enum class FontTable : uint8_t { Fonts, Font4 };
    // The key: the style character (32 + style) followed by the name.
    static std::string fontKey(uint8_t style, std::string_view name);
    // Enters the font when the key is absent; false when it was present.
    bool registerFont(FontTable table, const std::string& key, MovieCharacter* font);
    MovieCharacter* font(FontTable table, const std::string& key) const;
    // Calls visit(key, font) for each entry of the table (in no fixed order).
    template<class Visit> void forEachFont(FontTable table, Visit visit) const
    {
        for (const auto& [key, font] : m_fonts[size_t(table)])
            visit(key, *font);
    }

private:
    static std::string folded(std::string_view text);
    static void deleteChain(SCharacter* head);
    void forgetEverywhere(const MovieCharacter* character);

    // Every entry is a MovieCharacter.
    SCharacter* m_buckets[kBuckets] = {};
    std::vector<Owned> m_freed;
    std::unordered_map<std::string, MovieCharacter*> m_exports;   // by the name in lower case
    std::unordered_map<std::string, MovieCharacter*> m_exactExports;   // by the name as exported
    std::unordered_map<std::string, MovieCharacter*> m_imports;   // by the name in lower case
    std::unordered_map<std::string, MovieCharacter*> m_fonts[2];
    int32_t m_count = 0;
};

} // namespace coreplayer
