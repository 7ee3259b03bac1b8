#pragma once
// The meshes a GPU renderer converts from a font's glyph outlines, kept on
// the font character by glyph index so that each outline is converted once
// for every text that uses the font. The renderer's resource list holds
// every entry too: it may drop one (release), which takes the entry out of
// its character's table; clearing the table (or the character's end)
// destroys every entry, and an entry's end deletes its mesh and tells the
// resource list.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace coreplayer {

class SCharacter;
struct MeshCacheEntry;

// A mesh a renderer made; its size counts against the renderer's budget.
class CharacterMesh {
public:
    virtual ~CharacterMesh() = default;
    virtual size_t byteSize() const = 0;
};

// The renderer's side: the list of the resources it may drop.
class MeshResourceOwner {
public:
    virtual ~MeshResourceOwner() = default;
    virtual void registerEntry(MeshCacheEntry& entry) = 0;
    // The entry was used (it moves to the recent end of the list).
    virtual void touchEntry(MeshCacheEntry& entry) = 0;
    // The entry ends: the list forgets it.
    virtual void forgetEntry(MeshCacheEntry& entry) = 0;
};

struct MeshCacheEntry {
    MeshCacheEntry(int32_t key, std::unique_ptr<CharacterMesh> mesh) : key(key), mesh(std::move(mesh)) { size = this->mesh->byteSize(); }
    ~MeshCacheEntry();
    MeshCacheEntry(const MeshCacheEntry&) = delete;
    MeshCacheEntry& operator=(const MeshCacheEntry&) = delete;

    // What the renderer calls to drop the entry: it leaves its character's
    // table and ends.
    static void release(MeshCacheEntry& entry);

    int32_t key;
    std::unique_ptr<CharacterMesh> mesh;
    size_t size = 0;
    void (*releaseCallback)(MeshCacheEntry&) = nullptr;
    SCharacter* character = nullptr;
    MeshResourceOwner* owner = nullptr;
};

class CharacterMeshCache {
public:
    static constexpr size_t kBuckets = 127;

    // Takes the entry; false (the entry destroyed) when the key is taken.
    bool insert(std::unique_ptr<MeshCacheEntry> entry);
    MeshCacheEntry* find(int32_t key) const;
    // Destroys the key's entry; false when absent.
    bool erase(int32_t key);
    size_t size() const;

private:
    static size_t bucketOf(int32_t key) { return size_t(uint32_t(key) % kBuckets); }
    std::array<std::vector<std::unique_ptr<MeshCacheEntry>>, kBuckets> m_buckets;
};

} // namespace coreplayer
