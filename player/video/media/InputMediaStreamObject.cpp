// InputMediaStream's natives: the calls passed on to the reader, with the
// checks of the object's own.

#include "player/video/media/MediaNatives.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/video/media/MediaBuffer.h"
#include "player/video/media/MediaStreamReader.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/bytes/ByteStreamHost.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex {

InputMediaStreamObject::InputMediaStreamObject(DispatchTable* ivtable, OxmObject* delegate)
    : coreplayer::EventDispatcherObject(ivtable, delegate)
{
}

InputMediaStreamObject::~InputMediaStreamObject() { endReader(); }

// Lets go of the reader without deleting it, since the async manager owns it. The member is
// cleared first, so anything that reaches this object during the detach sees no reader.
void InputMediaStreamObject::endReader()
{
    if (coreplayer::MediaStreamReader* reader = m_reader) {
        m_reader = nullptr;
        reader->detachCloseAndFinish();
    }
}

void InputMediaStreamObject::throwNullArgument(const char* name)
{
    toplevel()->throwArgumentError(kNullParameter, core()->strings().internConstantString(name));
}

// Replaces the present reader, if there is one, by a new one for the source. The player is checked
// before the old reader is ended, so a failure leaves that reader in place.
void InputMediaStreamObject::attachSource(std::unique_ptr<coreplayer::MediaBufferSource> source)
{
    coreplayer::CorePlayer* player = corePlayerOf(playerCore());
    if (!player)
        toplevel()->throwIllegalOperationError(coreplayer::kFeatureNotAvailable);
    endReader();
    auto reader = std::make_unique<coreplayer::MediaStreamReader>(player, core(), this, std::move(source));
    // The bare pointer is taken before ownership moves to the async manager. From then on this
    // object only borrows the reader and gives it up through endReader.
    m_reader = reader.get();
    copySettings();
    globalsOf(*player).asyncManager().adopt(std::move(reader));
}

// Byte order and object encoding are kept in this object, so they can be set before a reader
// exists and carry over when one is replaced.
void InputMediaStreamObject::copySettings()
{
    if (!m_reader)
        return;
    m_reader->setEndian(m_littleEndian ? Endian::Little : Endian::Big);
    m_reader->setObjectEncoding(m_objectEncoding);
}

void InputMediaStreamObject::open()
{
    if (!m_reader)
        return;
    copySettings();
    m_reader->start();
}

// The reader stays attached after closing; only endReader clears the member.
void InputMediaStreamObject::close()
{
    if (m_reader)
        m_reader->close();
}

// The gate for the read methods: it throws an I/O error until a reader exists and its source has
// loaded. The callers use the returned reference unchecked, relying on the throw not to return.
DataInput& InputMediaStreamObject::dataInput()
{
    if (!m_reader || !m_reader->sourceLoaded())
        toplevel()->throwIOError(coreplayer::kNothingOpen);
    return *m_reader;
}

// Unlike the reads, this answers 0 rather than throwing when there is no reader.
uint32_t InputMediaStreamObject::get_bytesAvailable() { return m_reader ? m_reader->available() : 0; }

void InputMediaStreamObject::readBytes(OxmObject* bytes, uint32_t offset, uint32_t length)
{
    // The cast gives null both for a null argument and for an object of another class, so both
    // report the same null-argument error, ahead of the check that the stream is open.
    auto* array = dynamic_cast<ByteArrayObject*>(bytes);
    if (!array)
        throwNullArgument("bytes");
    DataInput& input = dataInput();
    // Zero means everything available now: with 300 bytes waiting, an offset of 10 and a length of
    // 0 put 300 bytes at position 10 of the array.
    if (length == 0)
        length = input.available();
    input.readBytes(array->array()->buffer(), offset, length);
}

String* InputMediaStreamObject::readMultiByte(uint32_t length, String* charSet)
{
    if (!charSet)
        throwNullArgument("charSet");
    return dataInput().readMultiByte(length, charSet);
}

// Passes this object's own encoding to the reading host, so the result follows the last accepted
// set_objectEncoding.
Atom InputMediaStreamObject::readObject()
{
    DataInput& input = dataInput();
    return ByteStreamHost::of(toplevel()).readObject(toplevel(), input, m_objectEncoding);
}

void InputMediaStreamObject::set_objectEncoding(uint32_t version)
{
    // The version goes through the shared check first, and the value that check returns is what is
    // stored and handed to the reader.
    m_objectEncoding = acceptedObjectEncoding(toplevel(), version);
    copySettings();
}

String* InputMediaStreamObject::get_endian() { return endianName(core(), m_littleEndian ? Endian::Little : Endian::Big); }

void InputMediaStreamObject::set_endian(String* type)
{
    if (!type)
        throwNullArgument("endian");
    m_littleEndian = endianFromName(toplevel(), type) == Endian::Little;
    copySettings();
}

} // namespace qorex
