#pragma once
// The native halves of Clipboard. Each object owns its PlatformClipboard:
// a private one from construction, swapped for the pasteboard kind when the
// class object makes the general clipboard. The class object holds the
// system clipboard (made on first use) and the general Clipboard object.
//
// Every native marked as a read or a write of the contents checks the
// right to do so first, then its arguments for null (TypeError 2007 naming
// them), then forwards to the platform clipboard. A private clipboard may
// always be read and written. The general one may be read while the
// player's paste window is open or by application-sandbox code (else
// SecurityError 2179), and written while a deferred handler stores its data,
// in a privileged context (user action) or by application-sandbox code
// (else SecurityError 2191).
//
// A deferred handler is kept only for the text formats. Before each read
// of the text it runs inside the player's entry guard; its result is stored
// through the object's own setData with the flag 'handlerStoringData' set,
// and an error it raises is dropped. A direct write of text drops it.
// Going away, a general clipboard leaves the system's text as it is.

#include "gc/barriers/GCMember.h"
#include "player/core/drag/PlatformDragManager.h"
#include "services/clipboard/PlatformClipboard.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform { class SystemClipboard; }
namespace coreplayer { class BitmapDataObject; class CorePlayer; }

namespace qorex {

using coreplayer::BitmapDataObject;
class ClipboardClass;

class ClipboardObject final : public OxmObject, public coreplayer::DragClipboard {
public:
    ClipboardObject(DispatchTable* vtable, OxmObject* delegate);
    ~ClipboardObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    OxmObject* get_formats();
    void clear();
    void clearData(String* format);
    bool get_supportsFilePromise();
    bool get_alive() { return m_platform->alive; }
    bool get_canReadContents() { return m_platform->canReadContents; }
    bool get_canWriteContents() { return m_platform->canWriteContents; }
    int32_t get_qvxVersion() { return m_qvxVersion; }
    void setHandlerStoringData(bool flag) { m_handlerStoringData = flag; }
    void nativeSetHandler(String* format, OxmObject* handler, bool serializable);
    Atom getObjectReference(String* format);
    void putObjectReference(String* format, Atom object);
    OxmObject* getByteArray(String* format);
    void putByteArray(String* format, OxmObject* bytes);
    String* getString();
    void putString(String* string);
    String* getHTML();
    void putHTML(String* html);
    OxmObject* getRTF();
    void putRTF(OxmObject* rtf);
    String* getURL();
    void putURL(String* url);
    BitmapDataObject* getBitmapData();
    void putBitmapData(BitmapDataObject* bitmapData);
    OxmObject* getFileList();
    void nativePutFileList(OxmObject* osPaths);
    OxmObject* nativeGetFilePromiseList();
    void nativePutFilePromiseList(OxmObject* filePromises);

    // Made by the class object, before any script sees the object.
    void makeGeneral(platform::SystemClipboard* system);
    // The platform clipboard behind this one, in place of the one it had
    // (makeGeneral gives the general clipboard its own).
    void setPlatformClipboard(std::unique_ptr<PlatformClipboard> platform) { m_platform = std::move(platform); }
    bool isGeneral() const { return !m_platform->isPrivate(); }
    // The drag manager lets go of the clipboard of a drag.
    void dragReleased() override { m_platform->alive = false; }

private:
    coreplayer::CorePlayer* player();
    // SecurityError 2179 / 2191 where the contents may not be read / written.
    void checkRead();
    void checkWrite();
    void checkNull(const void* argument, const char* name);
    // Runs a kept text handler and stores its result.
    void runTextHandler();

    std::unique_ptr<PlatformClipboard> m_platform;
    int32_t m_qvxVersion = 0;
    bool m_handlerStoringData = false;
    KKgc::GCMember<OxmObject> m_textHandler;
    std::string m_handlerFormat;
    bool m_handlerSerializable = true;
};

class ClipboardClass final : public ClassClosure {
public:
    explicit ClipboardClass(DispatchTable* cvtable);
    ClipboardClass(DispatchTable* cvtable, CreateInstanceProc createInstance);
    ~ClipboardClass() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    ClipboardObject* get_generalClipboard();

private:
    std::unique_ptr<platform::SystemClipboard> m_system;
    KKgc::GCMember<ClipboardObject> m_general;
};

} // namespace qorex
