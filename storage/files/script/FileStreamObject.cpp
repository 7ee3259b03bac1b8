// FileStream's natives: opening with its checks, and the calls passed on to
// the stream.

#include "storage/files/script/FileStreamNatives.h"

#include "platform/files/CTFileManager.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "storage/files/script/AsyncFileStream.h"
#include "storage/files/script/FileNatives.h"
#include "storage/files/script/FileStreamBase.h"
#include "storage/files/script/SyncFileStream.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/bytes/ByteStreamHost.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <cmath>
#include <memory>

namespace qorex {

namespace {

using namespace coreplayer::filemode;

// A Number as a file position or byte count: RangeError 2006 for a
// negative value or NaN; 2^64 and above, and +Infinity, are all ones.
uint64_t toOffset(Toplevel* top, double value)
{
    // NaN needs its own test because every comparison with it is false. -0.5 is refused, while
    // -0.0 passes and becomes 0.
    if (std::isnan(value) || value < 0)
        top->throwRangeError(kIndexOutOfBounds);
    // Tested before the cast, since converting a double beyond the range of uint64_t is undefined.
    // The all-ones result equals kUnlimited, which is how a read-ahead of Infinity comes to mean
    // no limit.
    if (value >= 18446744073709551616.0)
        return ~uint64_t(0);
    return uint64_t(std::floor(value));
}

} // namespace

FileStreamObject::FileStreamObject(DispatchTable* ivtable, OxmObject* delegate)
    : coreplayer::EventDispatcherObject(ivtable, delegate)
{
}

// The manager owns the stream and may keep it longer than this object lives, so the stream must
// lose its pointer to the object here.
FileStreamObject::~FileStreamObject() { endStream(); }

void FileStreamObject::throwNullArgument(const char* name)
{
    toplevel()->throwArgumentError(kNullParameter, core()->strings().internConstantString(name));
}

void FileStreamObject::endStream()
{
    if (coreplayer::FileStreamBase* stream = m_stream) {
        // Cleared before the stream is ended, so nothing that runs during the closing can reach it
        // through this object. The stream is not deleted here; that is left to the manager.
        m_stream = nullptr;
        stream->detachCloseAndFinish();
    }
}

uint32_t FileStreamObject::checkOpen(coreplayer::FileObject* file, String* fileMode)
{
    // All checks run before the callers end the current stream, so a refused open leaves the
    // earlier stream usable.
    if (!file)
        throwNullArgument("file");
    if (!file->hasPath())
        toplevel()->throwIllegalOperationError(kIllegalOperation);
    uint32_t mode = 0;
    CoreStrings& strings = core()->strings();
    // Interned strings are unique, so the mode names below can be compared by pointer. A null mode
    // means "read".
    String* name = fileMode ? strings.internString(fileMode) : nullptr;
    if (!name || name == strings.internConstantString("read"))
        mode = kReadMode;
    else if (name == strings.internConstantString("write"))
        mode = kWriteMode;
    else if (name == strings.internConstantString("update"))
        mode = kUpdateMode;
    else if (name == strings.internConstantString("append"))
        mode = kAppendMode;
    else
        toplevel()->throwArgumentError(kInvalidParameter);
    file->checkFileAccess();
    // The bits choose the checks: "update" is 0x13 and runs both, "write" (0x32) and "append"
    // (0x52) run only the write check.
    if (mode & kRead)
        file->checkReadAccess();
    if (mode & kWrite)
        file->checkWriteAccess();
    return mode;
}

void FileStreamObject::open(coreplayer::FileObject* file, String* fileMode)
{
    // The null test is needed because checkOpen, which raises for a null file, runs only
    // afterwards.
    bool preventBackup = file && file->get_preventBackup();
    uint32_t mode = checkOpen(file, fileMode);
    // From here on the old stream is gone: a missing player or a failed open leaves the object
    // without a stream.
    endStream();
    coreplayer::CorePlayer* player = requirePlayer();
    auto stream = std::make_unique<coreplayer::SyncFileStream>(player, core(), this, mode);
    int32_t error = 0;
    // The stream becomes the object's only in adopt, so on failure m_stream is still the null that
    // endStream left.
    if (!stream->open(globalsOf(*player).fileManager(), file->path(), error))
        toplevel()->throwIOError(error);
    adopt(player, std::move(stream));
    if (preventBackup)
        file->set_preventBackup(true);
}

void FileStreamObject::openAsync(coreplayer::FileObject* file, String* fileMode)
{
    bool preventBackup = file && file->get_preventBackup();
    uint32_t mode = checkOpen(file, fileMode);
    endStream();
    coreplayer::CorePlayer* player = requirePlayer();
    const platform::CTFileManager& files = globalsOf(*player).fileManager();
    auto owned = std::make_unique<coreplayer::AsyncFileStream>(player, core(), this, mode, files.root(), file->path());
    // Taken before the move, which empties the unique_ptr. Adopting comes before start so that the
    // stream has its owner's byte order and encoding, and is known to the object, before its
    // worker begins.
    coreplayer::AsyncFileStream* stream = owned.get();
    adopt(player, std::move(owned));
    stream->start(m_readAhead);
    if (preventBackup)
        file->set_preventBackup(true);
}

coreplayer::CorePlayer* FileStreamObject::requirePlayer()
{
    coreplayer::CorePlayer* player = corePlayerOf(playerCore());
    if (!player)
        toplevel()->throwIllegalOperationError(coreplayer::kFeatureNotAvailable);
    return player;
}

void FileStreamObject::adopt(coreplayer::CorePlayer* player, std::unique_ptr<coreplayer::FileStreamBase> stream)
{
    // Byte order and encoding live on the object and are handed to each new stream, so values set
    // before an open, or under an earlier stream, still apply.
    stream->setEndian(m_littleEndian ? Endian::Little : Endian::Big);
    stream->setObjectEncoding(m_objectEncoding);
    // The object keeps a plain pointer, read before the move; ownership goes to the manager.
    m_stream = stream.get();
    globalsOf(*player).asyncManager().adopt(std::move(stream));
}

void FileStreamObject::close()
{
    // Without a stream this does nothing. The pointer is not cleared here, which is why openStream
    // also asks closed().
    if (m_stream)
        m_stream->close();
}

coreplayer::FileStreamBase& FileStreamObject::openStream(uint32_t modeBit)
{
    // A modeBit of 0 asks only for an open stream. For a read on a "write" stream, 0x32 & 0x01 is
    // 0, so the call raises.
    if (!m_stream || m_stream->closed() || (modeBit && !(m_stream->mode() & modeBit)))
        toplevel()->throwIOError(coreplayer::kNothingOpen);
    return *m_stream;
}

DataInput& FileStreamObject::dataInput() { return openStream(kRead); }
DataOutput& FileStreamObject::dataOutput() { return openStream(kWrite); }

// A double holds whole numbers exactly up to 2^53; larger positions may come back rounded.
double FileStreamObject::get_position() { return double(openStream().position()); }

void FileStreamObject::set_position(double value)
{
    // The value is converted first, so a negative position raises RangeError even when no stream
    // is open.
    uint64_t position = toOffset(toplevel(), value);
    openStream().seek(position);
}

double FileStreamObject::get_readAhead()
{
    return m_readAhead == kUnlimited ? INFINITY : double(m_readAhead);
}

void FileStreamObject::set_readAhead(double value)
{
    // Kept even without a stream, because openAsync passes it to start. A value of 2.5 is stored
    // as 2.
    m_readAhead = toOffset(toplevel(), value);
    if (m_stream)
        m_stream->setReadAhead(m_readAhead);
}

void FileStreamObject::truncate() { openStream(kWrite).truncate(); }

uint32_t FileStreamObject::get_bytesAvailable() { return openStream(kRead).available(); }

void FileStreamObject::readBytes(OxmObject* bytes, uint32_t offset, uint32_t length)
{
    // The stream is checked before the arguments, here and in the calls below: with nothing open,
    // a null argument still gives the IOError.
    DataInput& input = dataInput();
    // The cast gives null for a null argument and for an object of another class, so both raise
    // the same error.
    auto* array = dynamic_cast<ByteArrayObject*>(bytes);
    if (!array)
        throwNullArgument("bytes");
    // A length of 0 means everything available: with 10 bytes waiting, 10 are asked for.
    // writeBytes has no such step and passes its 0 on.
    if (length == 0)
        length = input.available();
    input.readBytes(array->array()->buffer(), offset, length);
}

void FileStreamObject::writeBytes(OxmObject* bytes, uint32_t offset, uint32_t length)
{
    DataOutput& output = dataOutput();
    auto* array = dynamic_cast<ByteArrayObject*>(bytes);
    if (!array)
        throwNullArgument("bytes");
    output.writeBytes(array->array()->buffer(), offset, length);
}

String* FileStreamObject::readMultiByte(uint32_t length, String* charSet)
{
    DataInput& input = dataInput();
    if (!charSet)
        throwNullArgument("charSet");
    return input.readMultiByte(length, charSet);
}

void FileStreamObject::writeMultiByte(String* value, String* charSet)
{
    DataOutput& output = dataOutput();
    if (!value)
        throwNullArgument("value");
    if (!charSet)
        throwNullArgument("charSet");
    output.writeMultiByte(value, charSet);
}

void FileStreamObject::writeUTF(String* value)
{
    DataOutput& output = dataOutput();
    if (!value)
        throwNullArgument("value");
    output.writeUTF(value);
}

void FileStreamObject::writeUTFBytes(String* value)
{
    DataOutput& output = dataOutput();
    if (!value)
        throwNullArgument("value");
    output.writeUTFBytes(value);
}

Atom FileStreamObject::readObject()
{
    DataInput& input = dataInput();
    // The encoding is passed beside the stream, which has its own copy; set_objectEncoding updates
    // both.
    return ByteStreamHost::of(toplevel()).readObject(toplevel(), input, m_objectEncoding);
}

void FileStreamObject::writeObject(Atom object)
{
    DataOutput& output = dataOutput();
    ByteStreamHost::of(toplevel()).writeObject(toplevel(), output, m_objectEncoding, object);
}

void FileStreamObject::set_objectEncoding(uint32_t version)
{
    // An unsupported version raises before the assignment, so object and stream keep the encoding
    // they had.
    m_objectEncoding = acceptedObjectEncoding(toplevel(), version);
    if (m_stream)
        m_stream->setObjectEncoding(version);
}

String* FileStreamObject::get_endian() { return endianName(core(), m_littleEndian ? Endian::Little : Endian::Big); }

void FileStreamObject::set_endian(String* type)
{
    if (!type)
        throwNullArgument("endian");
    m_littleEndian = endianFromName(toplevel(), type) == Endian::Little;
    if (m_stream)
        m_stream->setEndian(m_littleEndian ? Endian::Little : Endian::Big);
}

void FileStreamObject::listenerAdded(String*) { listenersChanged(); }
void FileStreamObject::listenerRemoved(String*) { listenersChanged(); }

void FileStreamObject::listenersChanged()
{
    CoreStrings& strings = core()->strings();
    // Each flag is asked for afresh rather than set from the changed type, since removing one
    // listener may leave another for the same event. The stream is told last, when its owner's
    // flags are up to date.
    m_hasIoErrorListener = hasEventListener(strings.internConstantString("ioError"));
    m_hasProgressListener = hasEventListener(strings.internConstantString("progress"));
    m_hasCompleteListener = hasEventListener(strings.internConstantString("complete"));
    m_hasCloseListener = hasEventListener(strings.internConstantString("close"));
    if (m_stream)
        m_stream->listenersChanged();
}

} // namespace qorex
