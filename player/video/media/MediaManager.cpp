/*
 * Takes camera-roll requests from the call to a callback by way of posted messages. An operation
 * copies the pixels or claims the process-wide browse flag at once, then posts a step that does
 * the slow work: writing the JPEG, or taking a pick and decoding it. That step posts a result
 * message, and runResult hands it to the matching callback and ends the operation. The player's
 * async manager owns the operations; the manager keeps plain pointers, and each destructor unhooks
 * itself from the other side. Owner and callbacks must be set before the result runs, or it
 * reaches nobody.
 */
#include "player/video/media/MediaManager.h"

#include "platform/files/CTFileManager.h"
#include "media/capture/picker/CameraRollStandIn.h"
#include "player/bitmaps/engine/BitmapEncoding.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/async/NetworkASyncMessageImpl.h"
#include "player/core/player/PlayerFacts.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/video/media/MediaBuffer.h"
#include "gc/roots/ObjectHold.h"
#include "player/video/media/PickedPicture.h"
#include "render/bitmaps/core/LockablePixelStore.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace coreplayer {

namespace {

namespace fs = std::filesystem;

// Error ids that travel in a result message to the save or browse callback. 0 is no error: for a
// save it means the file was written, for a browse that the user cancelled.
constexpr int32_t kOutOfMemory = 3004;
constexpr int32_t kInvalidBitmap = 2015;
constexpr int32_t kFileIOError = 2038;
constexpr int32_t kBrowseBusy = 2041;
constexpr int64_t kEnoughMemory = int64_t(1) << 32;

// One flag for the whole process, shared by the managers of all players. Whoever sets it must
// clear it through endBrowse, or every later browse is refused.
std::atomic<bool>& browseFlag()
{
    static std::atomic<bool> flag { false };
    return flag;
}

// Save, Browse and Image are results and end the operation through runResult; WriteAlbum and
// PickerAnswer are work steps that lead to a result.
enum class Step : int32_t { Save, Browse, Image, WriteAlbum, PickerAnswer };

// Carries one step to the operation. The source is owned by the message until run moves it out, so
// a message that never runs frees its picture.
class OperationMessage final : public NetworkASyncMessageImpl {
public:
    OperationMessage(Step step, int32_t errorId = 0, std::unique_ptr<MediaBufferSource> source = nullptr)
        : NetworkASyncMessageImpl(0), m_step(step), m_errorId(errorId), m_source(std::move(source))
    {
    }
    void run(ASyncObject* target) override
    {
        auto* operation = static_cast<MediaManagerOperation*>(target);
        if (m_step == Step::WriteAlbum)
            operation->writeAlbum();
        else if (m_step == Step::PickerAnswer)
            operation->pickerAnswered();
        else
            operation->runResult(int32_t(m_step), m_errorId, std::move(m_source));
    }

private:
    Step m_step;
    int32_t m_errorId;
    std::unique_ptr<MediaBufferSource> m_source;
};

// The next free album name: one above the highest IMG_NNNN.JPG there.
std::string nextAlbumName(const std::string& folder)
{
    // Gaps are not refilled: with IMG_0002.JPG and IMG_0007.JPG present the next is IMG_0008.JPG.
    // An empty folder, or one that cannot be opened, gives IMG_0001.JPG.
    int32_t highest = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        int32_t n = 0;
        char tail[2] = {};
        // A count of 2 proves that the final G was there, and the length of 12 refuses short
        // numbers such as IMG_7.JPG as well as names with something after the extension.
        if (std::sscanf(name.c_str(), "IMG_%4d.JP%1[G]", &n, tail) == 2 && name.size() == 12)
            highest = std::max(highest, n);
    }
    char name[16];
    std::snprintf(name, sizeof name, "IMG_%04d.JPG", highest + 1);
    return folder + "/" + name;
}

} // namespace

// ---- MediaManager ----

MediaManager::~MediaManager()
{
    // Operations belong to the async manager and may outlive this object; with the pointer null
    // their destructors leave the dead list alone.
    for (MediaManagerOperation* operation : m_operations)
        operation->m_manager = nullptr;
}

MediaManagerOperation* MediaManager::createOperation()
{
    auto operation = std::make_unique<MediaManagerOperation>(m_player, *this);
    MediaManagerOperation* made = operation.get();
    // The list does not own the operation; its destructor takes it out again.
    m_operations.push_back(made);
    globalsOf(m_player).asyncManager().adopt(std::move(operation));
    return made;
}

std::string MediaManager::albumFolder() const { return platform::CameraRollStandIn::albumFolder(globalsOf(m_player).fileManager().root()); }

int64_t MediaManager::availableMemory()
{
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages < 0 || pageSize <= 0)
        return -1;
    // Widened before multiplying, so the product is made in 64 bits: 1000 pages of 4096 bytes give
    // 4096000.
    return int64_t(pages) * int64_t(pageSize);
}

bool MediaManager::browseInProgress() { return browseFlag().load(); }

void MediaManager::memoryWarning()
{
    // Walks a copy, so that a change to m_operations during the calls does not disturb the
    // iteration.
    const std::vector<MediaManagerOperation*> operations = m_operations;
    for (MediaManagerOperation* operation : operations)
        operation->memoryWarning();
}

void MediaManager::tapOutside()
{
    const std::vector<MediaManagerOperation*> operations = m_operations;
    for (MediaManagerOperation* operation : operations)
        operation->tapOutside();
}

// ---- MediaManagerOperation ----

MediaManagerOperation::MediaManagerOperation(CorePlayer& player, MediaManager& manager)
    : ASyncObject(asyncOwnerOf(&player)), m_player(player), m_manager(&manager)
{
}

// An operation deleted in mid-browse gives the flag back here, which keeps the process from
// staying busy.
MediaManagerOperation::~MediaManagerOperation()
{
    if (m_browsing)
        endBrowse();
    if (m_manager) {
        std::vector<MediaManagerOperation*>& list = m_manager->m_operations;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void MediaManagerOperation::setOwner(EventDispatcherObject* owner)
{
    if (owner)
        m_owner = std::make_unique<KKgc::ObjectHold<EventDispatcherObject>>(owner);
    else
        m_owner.reset();
}

void MediaManagerOperation::postSaveResult(int32_t errorId) { postMessage(new OperationMessage(Step::Save, errorId)); }
void MediaManagerOperation::postBrowseResult(int32_t errorId) { postMessage(new OperationMessage(Step::Browse, errorId)); }
void MediaManagerOperation::postImage(std::unique_ptr<MediaBufferSource> source)
{
    postMessage(new OperationMessage(Step::Image, 0, std::move(source)));
}

void MediaManagerOperation::addBitmapData(render::LockablePixelStore& pixels)
{
    // The pixels stay locked until the copy is done, and each later way out of this method unlocks
    // them.
    if (!pixels.lock(nullptr, 0)) {
        // Nothing to save and nothing to report: the operation ends.
        setFinished();
        cancelAndRelease();
        return;
    }
    const int32_t width = pixels.width(), height = pixels.height(), rowBytes = pixels.getRowBytes();
    // Counted with the source's row length, padding included: 100 rows of 1200 bytes need 120000.
    const int64_t needed = int64_t(height) * int64_t(rowBytes);
    const int64_t available = m_manager ? m_manager->memoryFigure() : MediaManager::availableMemory();
    // More free memory than 32 bits can count is always enough.
    if (available < 0 || (available < kEnoughMemory && available < needed)) {
        pixels.unlock(false);
        postSaveResult(kOutOfMemory);
        return;
    }
    // The copy has tight rows, so each row is moved by itself and padding is dropped: at width 3
    // and 16 bytes a row, 12 are taken. It is needed because the album is written in a later
    // message, after the source was unlocked.
    auto copy = std::make_unique<std::vector<uint8_t>>(size_t(width) * size_t(height) * 4);
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(copy->data() + size_t(y) * size_t(width) * 4, pixels.getPixels() + size_t(y) * size_t(rowBytes), size_t(width) * 4);
    pixels.unlock(false);
    m_pixels = std::move(copy);
    m_width = width;
    m_height = height;
    m_memoryWarning = false;
    postMessage(new OperationMessage(Step::WriteAlbum));
}

void MediaManagerOperation::memoryWarning()
{
    // The flag lets a second warning pass without a second result, and makes writeAlbum drop the
    // pixels unwritten.
    if (!m_pixels || m_memoryWarning)
        return;
    m_memoryWarning = true;
    postSaveResult(kOutOfMemory);
}

void MediaManagerOperation::writeAlbum()
{
    // Moving the pixels to a local ends savePending and frees them on every return. They are
    // already null if the operation was cancelled first.
    std::unique_ptr<std::vector<uint8_t>> pixels = std::move(m_pixels);
    if (!pixels || m_memoryWarning)
        return;
    render::CpuPixelStore store(globalsOf(m_player).pixelStoreLock(), m_width, m_height, render::kStoreArgbOpaque);
    std::vector<uint8_t> jpeg;
    bool encoded = false;
    if (store.isValid() && store.lock(nullptr, 1)) {
        for (int32_t y = 0; y < m_height; ++y)
            std::memcpy(store.getPixels() + size_t(y) * size_t(store.getRowBytes()), pixels->data() + size_t(y) * size_t(m_width) * 4,
                        size_t(m_width) * 4);
        store.unlock(true);
        // Encoding starts only after the rows are in and the store is unlocked; a store that is
        // invalid or cannot be locked ends as 2015 too.
        encoded = encodeJpeg(store, render::SRECT {0, m_width, 0, m_height}, MediaManager::kJpegQuality, jpeg);
    }
    if (!encoded) {
        postSaveResult(kInvalidBitmap);
        return;
    }
    const std::string folder = platform::CameraRollStandIn::albumFolder(globalsOf(m_player).fileManager().root());
    std::error_code error;
    // The error is not looked at here: without the folder the file cannot be opened, and the
    // stream check below reports 2038.
    fs::create_directories(folder, error);
    const std::string path = nextAlbumName(folder);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    // Closed before the check because buffered bytes may only reach the disk now; a failed open,
    // write or flush all show in the stream's state.
    out.close();
    if (!out) {
        // No partial picture is left in the album.
        fs::remove(path, error);
        postSaveResult(kFileIOError);
        return;
    }
    postSaveResult(0);
}

void MediaManagerOperation::browseForImage()
{
    bool expected = false;
    // Tests and claims the flag in one step. The loser keeps m_browsing false, so its end does not
    // release the winner's claim.
    if (!browseFlag().compare_exchange_strong(expected, true)) {
        postBrowseResult(kBrowseBusy);
        return;
    }
    m_browsing = true;
    postMessage(new OperationMessage(Step::PickerAnswer));
}

void MediaManagerOperation::browseForImageWithOptions(double width, double height, const render::SRECT& origin)
{
    // Asked ahead of browseForImage so that a refused browse leaves no popover in the log; the
    // claim itself is still made there.
    if (browseFlag().load()) {
        postBrowseResult(kBrowseBusy);
        return;
    }
    if (m_manager) {
        PopoverRecord popover;
        // Only the width is limited: 200 becomes 320, 450 stays, 900 becomes 600. The height is
        // kept as given.
        popover.width = std::clamp(width, double(MediaManager::kMinPopoverWidth), double(MediaManager::kMaxPopoverWidth));
        popover.height = height;
        popover.x = origin.xmin, popover.y = origin.ymin;
        popover.w = origin.xmax - origin.xmin, popover.h = origin.ymax - origin.ymin;
        m_manager->m_popovers.push_back(popover);
        std::fprintf(stderr, "camera roll: popover %gx%g at %d,%d,%d,%d\n", popover.width, popover.height, popover.x, popover.y,
                     popover.w, popover.h);
    }
    browseForImage();
}

// Call only while m_browsing is true, as every caller checks; otherwise it would free the flag of
// another operation's browse.
void MediaManagerOperation::endBrowse()
{
    m_browsing = false;
    browseFlag().store(false);
}

void MediaManagerOperation::tapOutside()
{
    if (!m_browsing)
        return;
    endBrowse();
    // Error 0 with nothing selected reads as a cancel. The picker message still to come finds
    // m_browsing false and leaves the queued pick untouched.
    postBrowseResult(0);
}

void MediaManagerOperation::pickerAnswered()
{
    if (!m_browsing)
        return;
    const platform::CameraRollPick pick = platform::CameraRollStandIn::takePick();
    // The flag is released before decoding, so another browse may begin while this result is still
    // on its way.
    endBrowse();
    if (pick.cancel) {
        postBrowseResult(0);
        return;
    }
    std::unique_ptr<render::LockablePixelStore> picture = decodePictureFile(m_player, pick.path);
    if (!picture) {
        // A picked file that is no readable picture.
        postBrowseResult(kFileIOError);
        return;
    }
    auto source = std::make_unique<MediaBufferSource>();
    source->setImage(std::move(picture));
    postImage(std::move(source));
}

void MediaManagerOperation::runResult(int32_t kind, int32_t errorId, std::unique_ptr<MediaBufferSource> source)
{
    if (finished())
        return;
    // Set ahead of the callback, so a result that arrives while it runs is dropped.
    setFinished();
    EventDispatcherObject* owner = m_owner ? m_owner->object() : nullptr;
    switch (Step(kind)) {
    case Step::Save:
        if (m_save && owner)
            m_save(owner, errorId);
        break;
    case Step::Browse:
        // No browse here selects a file, so selected is false and the strings are empty; pictures
        // come back through Step::Image.
        if (m_browse && owner)
            m_browse(owner, errorId, false, std::string(), std::string(), std::string());
        break;
    case Step::Image:
        if (m_image && owner)
            m_image(owner, std::move(source), "image");
        break;
    default:
        break;
    }
    // The owner is held until its callback has returned, and the release comes last.
    m_owner.reset();
    cancelAndRelease();
}

// Drops all that a pending request holds. Step messages that run afterwards find no pixels or no
// browse and return.
void MediaManagerOperation::onCancel()
{
    if (m_browsing)
        endBrowse();
    m_pixels.reset();
    m_owner.reset();
}

} // namespace coreplayer
