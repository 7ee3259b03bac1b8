#pragma once
// The camera roll's platform side: a MediaManager makes one operation per
// request. addBitmapData saves a copy of the pixels as a JPEG into the
// album, a folder (CameraRollStandIn.h: the sandbox's Documents/CameraRoll
// unless the runner names one; files IMG_0001.JPG, ...), 2015 when no JPEG
// can be made of them and 2038 when the file cannot be written;
// browseForImage takes the user's next answer from the picks the run's
// input lines queued: a picture file comes back as a MediaBufferSource for
// an InputMediaStream (2038 when it is no readable picture), a cancel, or
// nothing queued, as a cancel. Each result reaches the main thread as one
// message through the operation, and the first result message that runs
// ends the operation: any later one is dropped.
//
// One browse at a time in the process (2041 for another). A save checks the
// free memory (free pages times the page size) against the pixel copy
// (3004 when short or unknown; more than 32 bits can count is enough); a
// memory warning while a save is pending gives 3004 and the album gets
// nothing. There is no popover on this platform: a browse with options
// records the popover it would show (its width clamped to 320..600) in the
// manager's call log, and tapOutside plays a tap outside it (a cancel).
//
// Main thread only.

#include "player/core/async/ASyncManager.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace KKgc {
template<class Object> class ObjectHold;
}

namespace render { class LockablePixelStore; }

namespace coreplayer {

class CorePlayer;
class EventDispatcherObject;
class MediaBufferSource;
class MediaManager;

class MediaManagerOperation final : public ASyncObject {
public:
    using SaveCallback = std::function<void(EventDispatcherObject* owner, int32_t errorId)>;
    using BrowseCallback = std::function<void(EventDispatcherObject* owner, int32_t errorId, bool selected,
                                              const std::string& uri, const std::string& mediaType,
                                              const std::string& relativePath)>;
    using ImageCallback = std::function<void(EventDispatcherObject* owner, std::unique_ptr<MediaBufferSource> source,
                                             const std::string& mediaType)>;

    MediaManagerOperation(CorePlayer& player, MediaManager& manager);
    ~MediaManagerOperation() override;

    // The object the results are for, held until the operation ends.
    void setOwner(EventDispatcherObject* owner);
    void setSaveCallback(SaveCallback callback) { m_save = std::move(callback); }
    void setBrowseCallback(BrowseCallback callback) { m_browse = std::move(callback); }
    void setImageCallback(ImageCallback callback) { m_image = std::move(callback); }

    void addBitmapData(render::LockablePixelStore& pixels);
    void browseForImage();
    // 'origin' in pixels (xmin, xmax, ymin, ymax).
    void browseForImageWithOptions(double width, double height, const render::SRECT& origin);

    // A save waits for its album write.
    bool savePending() const { return m_pixels != nullptr; }
    // The system's memory warning reached the pending save.
    void memoryWarning();
    // A browse shows its picker.
    bool browsing() const { return m_browsing; }
    void tapOutside();

    // ---- The messages' work ----
    void writeAlbum();
    void pickerAnswered();
    void runResult(int32_t kind, int32_t errorId, std::unique_ptr<MediaBufferSource> source);

private:
    friend class MediaManager;
    void postSaveResult(int32_t errorId);
    void postBrowseResult(int32_t errorId);
    void postImage(std::unique_ptr<MediaBufferSource> source);
    void endBrowse();
    void onCancel() override;

    CorePlayer& m_player;
    MediaManager* m_manager;
    std::unique_ptr<KKgc::ObjectHold<EventDispatcherObject>> m_owner;
    SaveCallback m_save;
    BrowseCallback m_browse;
    ImageCallback m_image;
    // The pixel copy of a pending save (32-bit words, rows of width * 4).
    std::unique_ptr<std::vector<uint8_t>> m_pixels;
    int32_t m_width = 0, m_height = 0;
    bool m_memoryWarning = false;
    bool m_browsing = false;
};

// A popover a browse would show: its size and where it points.
struct PopoverRecord {
    double width = 0;
    double height = 0;
    int32_t x = 0, y = 0, w = 0, h = 0;
};

class MediaManager {
public:
    static constexpr int32_t kMinPopoverWidth = 320;
    static constexpr int32_t kMaxPopoverWidth = 600;
    static constexpr int32_t kJpegQuality = 100;

    explicit MediaManager(CorePlayer& player) : m_player(player) { }
    ~MediaManager();
    MediaManager(const MediaManager&) = delete;
    MediaManager& operator=(const MediaManager&) = delete;

    // A new operation, registered with the player's manager (which deletes
    // it once it has ended).
    MediaManagerOperation* createOperation();
    bool supportsAddBitmapData() const { return true; }
    bool supportsBrowseForImage() const { return true; }

    // The album folder, under the sandbox.
    std::string albumFolder() const;
    // The free pages times the page size, or -1 when unknown.
    static int64_t availableMemory();
    // The process's browse in progress.
    static bool browseInProgress();

    // The system's memory warning, to every pending save.
    void memoryWarning();
    // A tap outside the popover of the browse that shows one.
    void tapOutside();
    const std::vector<PopoverRecord>& popoverLog() const { return m_popovers; }

    // Available memory as the manager reads it; a test sets a figure (-1: the kernel's).
    void setAvailableMemoryForTest(int64_t bytes) { m_memoryOverride = bytes; }
    int64_t memoryFigure() const { return m_memoryOverride >= 0 ? m_memoryOverride : availableMemory(); }

private:
    friend class MediaManagerOperation;
    CorePlayer& m_player;
    std::vector<MediaManagerOperation*> m_operations;
    std::vector<PopoverRecord> m_popovers;
    int64_t m_memoryOverride = -1;
};

} // namespace coreplayer
