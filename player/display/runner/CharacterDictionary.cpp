/*
 * Manages how long a movie's characters live and the names they are found by. An entry is linked
 * into a bucket by create and leaves through remove or clear, which end in
 * MovieCharacter::dispose, directly or by way of the freed list. dispose deletes an entry that has
 * no holders; otherwise the last release does. The export, import and font tables store bare
 * pointers, so an entry has to leave them before it is deleted. Name keys are folded both when
 * stored and when looked up, except in the exact-case export table.
 */
#include "player/display/runner/CharacterDictionary.h"

#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptThread.h"
#include "render/bitmaps/core/RefCountedBuffer.h"

namespace coreplayer {

namespace {

// A reference to the holder of the defining timeline's bytes when the
// character's data lies in them; null otherwise.
render::RefCountedBuffer* bytesOf(const MovieCharacter& character)
{
    auto* timeline = dynamic_cast<ScriptThread*>(character.owner);
    const render::RefCountedBuffer* holder = timeline ? timeline->parser().buffer() : nullptr;
    if (!holder || !holder->data || !character.data || character.dataLength < 0)
        return nullptr;
    // The range check is done in 64 bits so the sum cannot overflow. In a 100-byte buffer, data at
    // offset 90 with length 10 passes and with length 11 does not.
    const int64_t at = character.data - holder->data;
    if (at < 0 || at + int64_t(character.dataLength) > int64_t(holder->length))
        return nullptr;
    return timeline->parser().referenceBuffer();
}

} // namespace

MovieCharacter::~MovieCharacter()
{
    // The face reads the kept bytes: it goes first.
    if (m_keptBytes) {
        freeData(nullptr);
        render::RefCountedBuffer::release(m_keptBytes);
    }
}

// Only the first hold looks for the bytes. The reference outlasts a count that falls back to 0 and
// is given up in the destructor, so a later first hold finds m_keptBytes set and does not take a
// second one.
void MovieCharacter::hold()
{
    if (m_holds++ == 0 && !m_keptBytes && !m_letGo)
        m_keptBytes = bytesOf(*this);
}

void MovieCharacter::release(MovieCharacter* character)
{
    if (!character || character->m_holds <= 0)
        return;
    // Reaching 0 deletes only a character that was already disposed of. One still in a dictionary
    // stays, because the dictionary owns it.
    if (--character->m_holds == 0 && character->m_letGo)
        delete character;
}

void MovieCharacter::dispose(MovieCharacter* character)
{
    if (!character)
        return;
    if (character->m_holds == 0) {
        delete character;
        return;
    }
    // Its movie is going: what the holders still read stays, and the
    // movie's collector no longer counts the bytes.
    character->m_letGo = true;
    character->owner = nullptr;
    // The neighbours in the bucket may be deleted next, so a held character must not keep a link
    // to them.
    character->next = nullptr;
    character->clearExportName();
    render::RefCountedBuffer::settleCollector(character->m_keptBytes);
}

void CharacterDictionary::Disposer::operator()(MovieCharacter* character) const { MovieCharacter::dispose(character); }

void MovieCharacter::setExportName(const std::string& name)
{
    m_exportName = name;
    // The pointer leads into m_exportName's own storage, so it has to be taken again after every
    // assignment.
    exportName = m_exportName.c_str();
}

void MovieCharacter::clearExportName()
{
    m_exportName.clear();
    exportName = nullptr;
}

CharacterDictionary::~CharacterDictionary() { clear(); }

void CharacterDictionary::deleteChain(SCharacter* head)
{
    while (head) {
        // Read before dispose, which either deletes the head or clears its next.
        SCharacter* next = head->next;
        MovieCharacter::dispose(static_cast<MovieCharacter*>(head));
        head = next;
    }
}

void CharacterDictionary::clear()
{
    for (SCharacter*& bucket : m_buckets) {
        deleteChain(bucket);
        bucket = nullptr;
    }
    // The freed list owns its entries and disposes of them here; the name tables own nothing and
    // are just emptied.
    m_freed.clear();
    m_exports.clear();
    m_exactExports.clear();
    m_imports.clear();
    m_fonts[0].clear();
    m_fonts[1].clear();
    m_count = 0;
}

MovieCharacter* CharacterDictionary::entry(uint16_t id) const
{
    // Different ids share a bucket: 5 and 133 both land in bucket 5 (133 & 0x7f), so the full id
    // is compared.
    for (SCharacter* c = m_buckets[id & 0x7f]; c; c = c->next) {
        if (c->id == id)
            return static_cast<MovieCharacter*>(c);
    }
    return nullptr;
}

SCharacter* CharacterDictionary::find(uint16_t id) const
{
    SCharacter* c = entry(id);
    // A placeholder chain is bounded by the dictionaries it crosses; the
    // step limit guards a chain that loops back on itself.
    for (int steps = 0; c && c->kind == kCharPlaceholder; ++steps) {
        auto* placeholder = dynamic_cast<MovieCharacter*>(c);
        // At most 64 links are followed. A chain that is still on a placeholder after that gives
        // null, like one that stands for nothing.
        c = placeholder && steps < 64 ? placeholder->standsFor : nullptr;
    }
    return c;
}

MovieCharacter* CharacterDictionary::create(NodeTimeline* owner, uint16_t id)
{
    if (entry(id))
        return nullptr;
    auto* c = new MovieCharacter(owner, id, kCharShape, 0);
    SCharacter*& bucket = m_buckets[id & 0x7f];
    c->next = bucket;
    bucket = c;
    ++m_count;
    return c;
}

void CharacterDictionary::forgetEverywhere(const MovieCharacter* character)
{
    std::erase_if(m_exports, [&](const auto& e) { return e.second == character; });
    std::erase_if(m_exactExports, [&](const auto& e) { return e.second == character; });
    std::erase_if(m_imports, [&](const auto& e) { return e.second == character; });
    for (auto& table : m_fonts)
        std::erase_if(table, [&](const auto& e) { return e.second == character; });
}

void CharacterDictionary::remove(uint16_t id, bool free, CorePlayer* player)
{
    // 'link' is the address of the pointer that leads to the current entry, either the bucket head
    // or a next field, so unlinking the head is no special case. After an unlink it stays put,
    // since *link is then already the following entry.
    SCharacter** link = &m_buckets[id & 0x7f];
    while (SCharacter* c = *link) {
        if (c->id != id) {
            link = &c->next;
            continue;
        }
        *link = c->next;
        c->next = nullptr;
        --m_count;
        auto* removed = static_cast<MovieCharacter*>(c);
        if (free) {
            // Has to come before dispose, which may delete the entry the tables point at.
            forgetEverywhere(removed);
            if (!removed->holds())
                removed->freeData(player);
            MovieCharacter::dispose(removed);
        } else {
            if (removed->kind == kCharBitmap)
                removed->freeData(player);
            // The name tables may still point at this entry; that stays valid because m_freed owns
            // it until clear.
            removed->id = kFreedId;
            m_freed.emplace_back(removed);
        }
    }
}

std::string CharacterDictionary::folded(std::string_view text)
{
    std::string out(text);
    for (char& ch : out) {
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    }
    return out;
}

void CharacterDictionary::exportCharacter(MovieCharacter* character, const std::string& name)
{
    // Exporting "Ball" and then "BALL" leaves one entry under "ball" and only "BALL" in the exact
    // table, so an exact lookup of "Ball" then finds nothing.
    const std::string key = folded(name);
    auto it = m_exports.find(key);
    if (it != m_exports.end() && it->second != character)
        it->second->clearExportName();
    character->setExportName(name);
    m_exports[key] = character;
    // The name as written: the one spelling of its key that is exported.
    std::erase_if(m_exactExports, [&](const auto& e) { return folded(e.first) == key; });
    m_exactExports[name] = character;
}

MovieCharacter* CharacterDictionary::exported(std::string_view name, bool exactCase) const
{
    if (exactCase) {
        auto exact = m_exactExports.find(std::string(name));
        return exact == m_exactExports.end() ? nullptr : exact->second;
    }
    auto it = m_exports.find(folded(name));
    return it == m_exports.end() ? nullptr : it->second;
}

void CharacterDictionary::nameImport(MovieCharacter* placeholder, const std::string& name)
{
    // A name not seen before gets a null holder here, which the assignment at the end fills.
    MovieCharacter*& holder = m_imports[folded(name)];
    if (holder && holder != placeholder)
        holder->clearExportName();
    placeholder->setExportName(name);
    holder = placeholder;
}

MovieCharacter* CharacterDictionary::imported(std::string_view name) const
{
    auto it = m_imports.find(folded(name));
    return it == m_imports.end() ? nullptr : it->second;
}

std::string CharacterDictionary::fontKey(uint8_t style, std::string_view name)
{
    // Style 1 with the name "Sans" gives "!Sans" (33 is '!'), so each style of a name has its own
    // key.
    std::string key(1, char(32 + style));
    key.append(name);
    return key;
}

bool CharacterDictionary::registerFont(FontTable table, const std::string& key, MovieCharacter* font)
{
    // emplace leaves an existing key alone, so the first font registered under it stays.
    return m_fonts[int(table)].emplace(folded(key), font).second;
}

MovieCharacter* CharacterDictionary::font(FontTable table, const std::string& key) const
{
    const auto& fonts = m_fonts[int(table)];
    auto it = fonts.find(folded(key));
    return it == fonts.end() ? nullptr : it->second;
}

} // namespace coreplayer
