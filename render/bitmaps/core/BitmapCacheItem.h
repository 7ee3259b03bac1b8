#pragma once
// One droppable pixel buffer accounted in a player's BitmapCache: its
// category, byte size, whether it may be purged now, how to purge and how to
// rebuild it. An item is in the cache's list exactly while its buffer exists
// (attach when made, detach when freed); destroying an item detaches it.

#include <cstdint>
#include <memory>

namespace render {

class BitmapCache;
class BitsBuilder;
class SBitmapCore;

// The bytes of a bitmap's bits: rowBytes * height (the format's row rule
// when the stride is gone with purged bits).
uint32_t bitsByteSize(const SBitmapCore& bitmap);

class BitmapCacheItem {
public:
    BitmapCacheItem(BitmapCache* cache, int32_t category);
    virtual ~BitmapCacheItem();
    BitmapCacheItem(const BitmapCacheItem&) = delete;
    BitmapCacheItem& operator=(const BitmapCacheItem&) = delete;

    int32_t category() const { return m_category; }
    virtual uint32_t byteSize() const = 0;
    virtual bool canPurge() const = 0;
    // Frees the buffer; the owner's free path detaches the item.
    virtual void purge() = 0;
    // Makes the buffer again (and attaches the item).
    virtual void rebuild() = 0;
    // What decodes the buffer's bitmap character, when it has one.
    virtual BitsBuilder* builder() const { return nullptr; }

    void attach();
    void detach();
    // Moves the item to the head of its cache; the cache's use counter.
    uint32_t touch();

    BitmapCache* cache() const { return m_cache; }
    uint32_t stamp() const { return m_stamp; }
    BitmapCacheItem* newer() const { return m_newer; }
    BitmapCacheItem* older() const { return m_older; }
    bool isLinked() const;

private:
    friend class BitmapCache;

    uint32_t m_stamp = 0;
    BitmapCacheItem* m_newer = nullptr;
    BitmapCacheItem* m_older = nullptr;
    BitmapCache* m_cache;
    int32_t m_category;
    uint32_t m_accountedBytes = 0;   // what add counted, taken back by remove
};

// The seam through which a bitmap character's bits are built (decoded from
// its movie data) on demand, and a mip level decoded from the character at
// a reduced scale.
class BitsBuilder {
public:
    virtual ~BitsBuilder() = default;
    virtual void buildBits(SBitmapCore& bitmap) = 0;
    virtual bool decodeReduced(SBitmapCore& level, SBitmapCore& top, int32_t factor) { return false; }
};

// A decoded bitmap character (category 1).
class BitmapCharacterItem final : public BitmapCacheItem {
public:
    BitmapCharacterItem(BitmapCache* cache, SBitmapCore* bitmap, BitsBuilder* builder);
    // The item owns its builder.
    BitmapCharacterItem(BitmapCache* cache, SBitmapCore* bitmap, std::unique_ptr<BitsBuilder> builder);
    ~BitmapCharacterItem() override;

    uint32_t byteSize() const override;
    // Not while a bitmap of the shared JPEG tables has a texture, levels, pins
    // or locks; otherwise, with several processors, when unlocked, and with
    // one, when it has bits.
    bool canPurge() const override;
    void purge() override;
    void rebuild() override;
    BitsBuilder* builder() const override { return m_builder; }

private:
    SBitmapCore* m_bitmap;
    BitsBuilder* m_builder;
    std::unique_ptr<BitsBuilder> m_ownedBuilder;
    bool m_rebuilding = false;
};

// A mip level (category 2), rebuilt from its parent.
class MipLevelItem final : public BitmapCacheItem {
public:
    MipLevelItem(BitmapCache* cache, SBitmapCore* level);

    uint32_t byteSize() const override;
    // With several processors when unlocked; with one, when it has bits.
    bool canPurge() const override;
    void purge() override;
    void rebuild() override;

private:
    SBitmapCore* m_level;
    bool m_rebuilding = false;
};

// A buffer that is only accounted, never purged: the pixel stores of
// BitmapData objects, the display surface, loaded stream data.
class PixelStoreItem final : public BitmapCacheItem {
public:
    PixelStoreItem(BitmapCache* cache, int32_t category, uint32_t byteSize)
        : BitmapCacheItem(cache, category)
        , m_byteSize(byteSize)
    {
    }

    uint32_t byteSize() const override { return m_byteSize; }
    bool canPurge() const override { return false; }
    void purge() override { }
    void rebuild() override { }

private:
    uint32_t m_byteSize;
};

} // namespace render
