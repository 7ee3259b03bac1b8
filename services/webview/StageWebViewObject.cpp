#include "services/webview/StageWebViewNatives.h"

#include "player/host/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/toplevel/Toplevel.h"

namespace coreplayer {

bool StageWebViewObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_impl.get());
    return false;
}

StageWebViewImplObject* StageWebViewObject::impl() const { return static_cast<StageWebViewImplObject*>(m_impl.get()); }

void StageWebViewObject::init(bool)
{
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    qorex::ClassClosure* cls = top->playerClass(qorex::scriptblocks::player::classes::StageWebViewImpl::id);
    qorex::Atom argv[] = { cls->atom() };
    m_impl = qorex::atomPointer<StageWebViewImplObject>(cls->construct(0, argv));
    // The player gives no platform web view: nothing more to make.
}

void StageWebViewObject::requireArgument(const void* value, const char* name)
{
    if (!value)
        toplevel()->throwNullArgumentError(name);
}

void StageWebViewObject::unusable() { toplevel()->throwArgumentError(qorex::kInvalidParameter); }

void StageWebViewObject::loadURL(qorex::String* url)
{
    requireArgument(url, "url");
    unusable();
}

void StageWebViewObject::loadString(qorex::String* text, qorex::String* mimeType)
{
    requireArgument(text, "text");
    requireArgument(mimeType, "mimeType");
    unusable();
}

void StageWebViewObject::drawViewPortToBitmapData(BitmapDataObject* bitmap)
{
    requireArgument(bitmap, "bitmap");
    unusable();
}

void StageWebViewObject::stop() { unusable(); }
void StageWebViewObject::reload() { unusable(); }
bool StageWebViewObject::get_isHistoryBackEnabled() { unusable(); }
void StageWebViewObject::historyBack() { unusable(); }
bool StageWebViewObject::get_isHistoryForwardEnabled() { unusable(); }
void StageWebViewObject::historyForward() { unusable(); }
qorex::String* StageWebViewObject::get_location() { unusable(); }
qorex::String* StageWebViewObject::get_title() { unusable(); }
qorex::OxmObject* StageWebViewObject::get_viewPort() { unusable(); }
void StageWebViewObject::set_viewPort(qorex::OxmObject*) { unusable(); }
StageObject* StageWebViewObject::get_stage() { unusable(); }
void StageWebViewObject::set_stage(StageObject*) { unusable(); }
void StageWebViewObject::dispose() { unusable(); }
void StageWebViewObject::assignFocus(qorex::String*) { unusable(); }
bool StageWebViewObject::get_mediaPlaybackRequiresUserAction() { unusable(); }
void StageWebViewObject::set_mediaPlaybackRequiresUserAction(bool) { unusable(); }

} // namespace coreplayer
