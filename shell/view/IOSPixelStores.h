#pragma once
// The stage's pixel stores on the software route: CPU memory whose rows
// start on 16-byte boundaries (the vector span painters read them so), and
// the screen's store, which hands the rows of each finished lock to an
// upload (the window's streaming texture) when it is unlocked.
//
// Row bytes are width × bits per pixel / 8; the size is computed in 64 bits
// and a store above base::kMaxBufferBytes, of no size or of an unknown
// format is refused (initialise() false, no memory).

#include "render/bitmaps/core/LockablePixelStore.h"

#include <cstdint>
#include <functional>

namespace shell {

class IOSBitmapStore : public render::LockablePixelStore {
public:
    IOSBitmapStore(base::SpinLock& globalsLock, int32_t width, int32_t height, int32_t format, int32_t flags);
    ~IOSBitmapStore() override;

    // Allocates the aligned pixels, zeroed; true on success.
    bool initialise();
    bool isValid() const override { return hasPixels(); }

private:
    void* m_raw = nullptr;
};

class IOSTextureStore final : public IOSBitmapStore {
public:
    // The store's rows are uploaded on the last unlock (when its argument
    // is false).
    static constexpr int32_t kUploadOnUnlockFlag = 0x800;
    // The flags of a display context's screen store.
    static constexpr int32_t kScreenFlags = 0x4900;

    // Rows y0 (inclusive) to y1 of the store: the store (its size, row
    // bytes and serial) and the first row's address.
    using Upload = std::function<void(const render::LockablePixelStore& store, const uint8_t* firstRow, int32_t y0, int32_t y1)>;

    using IOSBitmapStore::IOSBitmapStore;

    void setUpload(Upload upload) { m_upload = std::move(upload); }
    void unmapPixels(bool flag) override;

private:
    Upload m_upload;
};

} // namespace shell
