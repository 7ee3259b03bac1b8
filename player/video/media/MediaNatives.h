#pragma once
// The natives of the picked media. InputMediaStream: a stream over a
// MediaStreamReader, attached by the native code that makes the stream
// (the camera UI, the camera roll). Without a reader open and close do
// nothing; every read needs a reader whose picture is encoded (else
// IOError 2029) and raises EOFError 2030 past the delivered bytes. The
// endian and objectEncoding settings are the object's and are copied to
// the reader.
//
// Main thread only.

#include "gc/barriers/RCPtr.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "vm/builtins/bytes/DataInput.h"
#include "vm/builtins/bytes/DataStreamNatives.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/strings/String.h"

#include <cstdint>
#include <memory>

namespace coreplayer {
class MediaBufferSource;
class MediaStreamReader;
}

namespace qorex {

class InputMediaStreamClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

class InputMediaStreamObject final : public coreplayer::EventDispatcherObject,
                                     public DataInputNatives<InputMediaStreamObject> {
public:
    InputMediaStreamObject(DispatchTable* ivtable, OxmObject* delegate);
    // Closes the reader and hands it to the player's manager.
    ~InputMediaStreamObject() override;

    // A new stream of the toplevel's InputMediaStream class, without a reader.
    static InputMediaStreamObject* create(Toplevel* top);

    // Makes the reader over 'source' (replacing one the object had).
    // IllegalOperationError 2014 outside a player.
    void attachSource(std::unique_ptr<coreplayer::MediaBufferSource> source);
    coreplayer::MediaStreamReader* reader() const { return m_reader; }
    // The reader ended (an error, the player's end).
    void readerGone(coreplayer::MediaStreamReader* reader)
    {
        if (m_reader == reader)
            m_reader = nullptr;
    }

    // ---- Natives ----
    void open();
    void close();
    uint32_t get_bytesAvailable();
    // ArgumentError 2007 naming "bytes" for null; length 0 reads all available.
    void readBytes(OxmObject* bytes, uint32_t offset, uint32_t length);
    // ArgumentError 2007 naming "charSet" for null.
    String* readMultiByte(uint32_t length, String* charSet);
    Atom readObject();
    uint32_t get_objectEncoding() { return m_objectEncoding; }
    // ArgumentError 2008 naming "objectEncoding" unless 0 or 3.
    void set_objectEncoding(uint32_t version);
    String* get_endian();
    // ArgumentError 2007 naming "endian" for null; 2008 naming "type".
    void set_endian(String* type);

private:
    friend class DataInputNatives<InputMediaStreamObject>;
    // The reader when its picture is encoded; IOError 2029.
    DataInput& dataInput();
    void endReader();
    void copySettings();
    [[noreturn]] void throwNullArgument(const char* name);

    coreplayer::MediaStreamReader* m_reader = nullptr;
    uint32_t m_objectEncoding = kDefaultObjectEncoding;
    bool m_littleEndian = false;
};

} // namespace qorex

namespace coreplayer {
class PlatformCameraUI;
}

namespace qorex {

class MediaPromiseClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

// What a picker's result promises: the stream of a picture, or the file of
// a video (its URL, type and name). Filled by native code only.
class MediaPromiseObject final : public coreplayer::EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // A new promise of the toplevel's MediaPromise class.
    static MediaPromiseObject* create(Toplevel* top);
    void setFile(String* uri, String* mediaType, String* relativePath);
    void setStream(InputMediaStreamObject* stream, String* mediaType);

    // ---- Natives ----
    String* get_relativePath() { return m_relativePath.get(); }
    String* get_mediaType() { return m_mediaType.get(); }
    String* getURI() { return m_uri.get(); }
    // The picture's stream (an InputMediaStream), or null.
    OxmObject* getMediaStreamObject() { return m_stream.get(); }

private:
    KKgc::RCPtr<String> m_relativePath;
    KKgc::RCPtr<String> m_mediaType;
    KKgc::RCPtr<String> m_uri;
    KKgc::RCPtr<OxmObject> m_stream;
};

class CameraUIClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    // False outside the root player.
    bool get_isSupported();
};

class CameraUIObject final : public coreplayer::EventDispatcherObject {
public:
    CameraUIObject(DispatchTable* ivtable, OxmObject* delegate);
    ~CameraUIObject() override;

    // The constructor's checks: IllegalOperationError 3731 outside the root
    // player, SecurityError 3205 for code outside the application and
    // runtime sandboxes; then the platform half is made.
    void construct();
    coreplayer::PlatformCameraUI* platform() const { return m_platform.get(); }

    // ---- Natives ----
    void internalLaunch(String* requestedMediaType);

private:
    std::unique_ptr<coreplayer::PlatformCameraUI> m_platform;
};

} // namespace qorex
