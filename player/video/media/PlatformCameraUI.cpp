/*
 * Takes a camera launch from its checks to the event that reports its result. A launch claims the
 * picker, gives a Launch object to the player's async manager and posts it a message; when that
 * message runs, the Launch ends itself first and only then has the outcome picked and dispatched.
 * The Launch and its PlatformCameraUI hold plain pointers to each other, so whichever goes first
 * must clear the other's. The script object is rooted from the launch until the report is done,
 * the launch is cancelled or this object is destroyed.
 */
#include "player/video/media/PlatformCameraUI.h"

#include "media/capture/devices/CameraSources.h"
#include "platform/files/CTFileManager.h"
#include "platform/files/FileURL.h"
#include "media/capture/picker/PickerStandIn.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/async/NetworkASyncMessageImpl.h"
#include "player/core/player/PlayerFacts.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/video/media/MediaBuffer.h"
#include "player/video/media/MediaNatives.h"
#include "gc/roots/ObjectHold.h"
#include "player/video/media/MediaResults.h"
#include "player/video/media/PickedPicture.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace coreplayer {

// One launch: the picker's answer comes back as one message on the
// player's queue. The player's end cancels it, which takes the picker down.
class PlatformCameraUI::Launch final : public ASyncObject {
public:
    Launch(CorePlayer& player, PlatformCameraUI& ui, std::string mediaType)
        : ASyncObject(asyncOwnerOf(&player)), m_ui(&ui), m_mediaType(std::move(mediaType))
    {
    }

    void forget() { m_ui = nullptr; }
    void finish()
    {
        // Both pointers are cut before the cancel below, so an onCancel that runs after this finds
        // no ui and leaves its hold alone. The hold must stay here because pickerFinished still
        // has to report.
        if (m_ui) {
            m_ui->m_launch = nullptr;
            m_ui = nullptr;
        }
        platform::PickerStandIn::endShowing();
        setFinished();
        cancelAndRelease();
    }
    void answer()
    {
        // Copied to locals because finish() clears m_ui and gives this launch up; no member is
        // touched after it.
        PlatformCameraUI* ui = m_ui;
        std::string mediaType = m_mediaType;
        finish();
        if (ui)
            ui->pickerFinished(mediaType);
    }

private:
    void onCancel() override
    {
        // No report will follow a cancel, so unlike finish() this also lets the script object go.
        if (m_ui) {
            m_ui->m_launch = nullptr;
            m_ui->setActive(false);
            m_ui = nullptr;
        }
        platform::PickerStandIn::endShowing();
    }

    PlatformCameraUI* m_ui;
    std::string m_mediaType;
};

namespace {

class PickerMessage final : public NetworkASyncMessageImpl {
public:
    PickerMessage() : NetworkASyncMessageImpl(0) { }
    // The cast is unchecked, so this message may be posted to a Launch only.
    void run(ASyncObject* target) override { static_cast<PlatformCameraUI::Launch*>(target)->answer(); }
};

} // namespace

PlatformCameraUI::PlatformCameraUI(CorePlayer& player, qorex::CameraUIObject* owner) : m_player(player), m_owner(owner) { }

PlatformCameraUI::~PlatformCameraUI()
{
    // A launch still waiting for its message is ended here, which gives the picker back and keeps
    // its m_ui from outliving this object.
    if (m_launch)
        m_launch->finish();
    m_active.reset();
}

void PlatformCameraUI::launch(const std::string& mediaType)
{
    const platform::CameraSourceChoice camera = platform::CameraSources::selected();
    if (camera.kind == platform::CameraSourceKind::None) {
        reportError(ErrorKind::Unavailable);
        return;
    }
    // From here on the picker is claimed, and each way out has to end the showing. A refused claim
    // belongs to another picker and must not be ended here.
    if (!platform::PickerStandIn::beginShowing()) {
        reportError(ErrorKind::Busy);
        return;
    }
    if (!m_owner) {
        platform::PickerStandIn::endShowing();
        return;
    }
    auto launch = std::make_unique<Launch>(m_player, *this, mediaType);
    // The plain pointer is taken before ownership moves to the manager; finish() or onCancel()
    // sets it back to null.
    m_launch = launch.get();
    globalsOf(m_player).asyncManager().adopt(std::move(launch));
    m_launch->postMessage(new PickerMessage());
    setActive(true);
}

void PlatformCameraUI::pickerFinished(const std::string&)
{
    const std::string tmp = globalsOf(m_player).fileManager().temporaryDirectory();
    platform::PickOutcome outcome = platform::PickerStandIn::pick(true, tmp);
    using Kind = platform::PickOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Picture:
    case Kind::PictureFile: {
        std::unique_ptr<render::LockablePixelStore> picture = outcome.kind == Kind::Picture
            ? pictureOfFrame(globalsOf(m_player).pixelStoreLock(), *outcome.frame)
            : decodePictureFile(m_player, outcome.path);
        // The source stays null when the picture could not be made, and reportCompleteStream turns
        // that into the I/O failure: an undecodable file ends as an "error" event with the text
        // "ioError" and id 2038.
        std::unique_ptr<MediaBufferSource> source;
        if (picture) {
            source = std::make_unique<MediaBufferSource>();
            source->setImage(std::move(picture));
        }
        reportCompleteStream(std::move(source), "image");
        break;
    }
    case Kind::Video: {
        const std::string uri = platform::pathToURL(outcome.path);
        const std::string type = "video";
        reportComplete(&uri, &type, &outcome.name);
        break;
    }
    case Kind::Cancelled:
        reportCancel();
        break;
    case Kind::Unavailable:
        reportError(ErrorKind::Unavailable);
        break;
    case Kind::Failed:
        reportError(ErrorKind::IoFailure);
        break;
    }
    // The hold is dropped last, so the script object stays rooted while its event is dispatched.
    setActive(false);
}

void PlatformCameraUI::reportError(ErrorKind kind)
{
    if (!m_owner)
        return;
    qorex::CoreStrings& strings = m_owner->core()->strings();
    const char* text = "";
    int32_t id = 0;
    switch (kind) {
    case ErrorKind::Busy:
        text = "busy", id = kBusyError;
        break;
    case ErrorKind::IoFailure:
        text = "ioError", id = kIoFailureError;
        break;
    case ErrorKind::Unavailable:
        text = "unavailable", id = kUnavailableError;
        break;
    }
    dispatchErrorEvent(m_owner, strings.internConstantString("error"), false, false, strings.internConstantString(text), id);
}

void PlatformCameraUI::reportCancel()
{
    if (m_owner)
        dispatchSimpleEvent(m_owner, m_owner->core()->strings().internConstantString("cancel"), false, false);
}

void PlatformCameraUI::reportComplete(const std::string* uri, const std::string* mediaType, const std::string* relativePath)
{
    if (!m_owner)
        return;
    // Only null pointers count as missing; an empty string is passed on as it is.
    if (!uri || !mediaType || !relativePath) {
        reportError(ErrorKind::IoFailure);
        return;
    }
    dispatchFilePromise(m_owner, "complete", *uri, *mediaType, *relativePath);
}

void PlatformCameraUI::reportCompleteStream(std::unique_ptr<MediaBufferSource> source, const std::string& mediaType)
{
    if (!m_owner)
        return;
    if (!source) {
        reportError(ErrorKind::IoFailure);
        return;
    }
    dispatchStreamPromise(m_owner, "complete", std::move(source), mediaType);
}

void PlatformCameraUI::setActive(bool active)
{
    // When a hold already exists, the new one is made before the old one is released, so the
    // object is not left unrooted in between. Without an owner, asking for a hold just clears it.
    if (active && m_owner)
        m_active = std::make_unique<KKgc::ObjectHold<qorex::CameraUIObject>>(m_owner);
    else
        m_active.reset();
}

} // namespace coreplayer
