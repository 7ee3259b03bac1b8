/*
 * Moves the properties of a script object to and from their stored image. On the way out, flush
 * has detectChanges build a full image and compare it with the last one, and writeFile then hands
 * it to the writer or, when no property was written, removes the file. On the way in, readFile
 * fetches the bytes, loadImage checks header and name, and loadProperty sets each value on the
 * data object, so setData has to come first. The encoding found in the file also becomes the one
 * used for the next save.
 */
#include "storage/shared/SharedObjectImpl.h"

#include "base/text/strings/CStringUtils.h"
#include "gc/roots/GCRoot.h"
#include "legacy/formats/Amf0Markers.h"
#include "legacy/formats/Amf0Stream.h"
#include "net/amfvalues/Amf0AtomReader.h"
#include "storage/shared/Amf0Values.h"
#include "storage/shared/SharedObjectNames.h"
#include "storage/shared/SharedObjectWriter.h"
#include "vm/builtins/amf3/Amf3Types.h"
#include "vm/builtins/amf3/ObjectDeserializer.h"
#include "vm/builtins/amf3/ObjectSerializer.h"
#include "vm/builtins/bytes/PlainByteStreams.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cstdio>

namespace storage {

using namespace qorex;

namespace {

constexpr uint32_t kAmf3Encoding = 3;

bool isAmf3(uint32_t encoding) { return encoding > 2; }

} // namespace

// Only one leading slash goes: "/a/b" becomes "a/b" and "//a" becomes "/a". m_root covers the
// memory of m_rooted, so m_rooted is declared before it and outlives it.
SharedObjectImpl::SharedObjectImpl(Toplevel* toplevel, std::string name, SharedObjectPaths paths, bool secure)
    : m_toplevel(toplevel),
      m_name(!name.empty() && name.front() == '/' ? name.substr(1) : std::move(name)),
      m_paths(std::move(paths)),
      m_secure(secure),
      m_flags(uint16_t(kPersistentOnDisk | kLocalObject | (secure ? kSecureObject : 0))),
      m_root(std::make_unique<KKgc::GCRoot>(toplevel->core()->gc(), m_rooted, sizeof m_rooted))
{
}

SharedObjectImpl::SharedObjectImpl(Toplevel* toplevel, std::string name, SharedObjectPaths paths, uint16_t flags, std::string remoteUri)
    : SharedObjectImpl(toplevel, std::move(name), std::move(paths), (flags & kSecureObject) != 0)
{
    // Replaces the word the local constructor has just set: flags 9 (disk, secure) first become 13
    // and end as 9 again.
    m_flags = uint16_t(flags & ~kLocalObject);
    m_remoteUri = std::move(remoteUri);
}

SharedObjectImpl::~SharedObjectImpl()
{
    // The connection is left first, so that it keeps no pointer to an object on its way out. After
    // release() there is no owner to tell.
    disconnect();
    if (m_owner)
        m_owner->sharedObjectDestroyed();
}

OxmCore* SharedObjectImpl::core() const
{
    return m_toplevel->core();
}

void SharedObjectImpl::setData(OxmObject* data)
{
    m_rooted[0] = data;
    // A built image has at least a header, so it differs from an empty cache and the next
    // detectChanges marks the object dirty, even if the new object has the same properties.
    m_cachedImage.clear();
}

std::optional<Bytes> SharedObjectImpl::serialize(bool& empty) const
{
    empty = true;
    if (!isAmf3(m_objectEncoding))
        return serializeAmf0(empty);
    VectorOutput section(m_toplevel->core());
    section.writeUnsignedInt(kAmf3Encoding);
    if (OxmObject* object = data()) {
        ObjectSerializer writer(m_toplevel, section);
        // Index 0 starts the enumeration and also ends it. Functions are not stored, so an object
        // holding nothing else counts as empty. One writer serves all entries because they share a
        // reference table.
        for (int32_t index = object->nextNameIndex(0); index > 0; index = object->nextNameIndex(index)) {
            const Atom value = object->nextValue(index);
            if (isFunctionValue(value))
                continue;
            String* name = enumeratedNameString(m_toplevel->core(), object->nextName(index));
            writer.writeString(name);
            writer.writeAtom(value);
            writer.writeByte(storedChangeState(name));
            empty = false;
        }
    }
    return sharedObjectImage(m_name, m_reservedFlags, section.bytes().data(), section.bytes().size(), m_paths.relativePath);
}

uint8_t SharedObjectImpl::storedChangeState(String* name) const
{
    // A remote object's copy keeps each property's change state.
    if (isLocal() || m_changes.empty())
        return 0;
    StringUtf8Copy text(name);
    return uint8_t(changeState(std::string(text.data(), size_t(text.length()))));
}

std::optional<Bytes> SharedObjectImpl::serializeAmf0(bool& empty) const
{
    // The encoding is at most 2 here, so the low byte of the big-endian u32 holds all of it.
    Bytes section { 0, 0, 0, uint8_t(m_objectEncoding) };
    if (OxmObject* object = data()) {
        Amf0ValueWriter writer(m_toplevel);
        for (int32_t index = object->nextNameIndex(0); index > 0; index = object->nextNameIndex(index)) {
            const Atom value = object->nextValue(index);
            if (isFunctionValue(value))
                continue;
            String* name = enumeratedNameString(m_toplevel->core(), object->nextName(index));
            writer.writeName(name, section);
            writer.write(value, section);
            section.push_back(storedChangeState(name));
            empty = false;
        }
    }
    return sharedObjectImage(m_name, m_reservedFlags, section.data(), section.size(), m_paths.relativePath);
}

// Raises m_dirty but never lowers it, so an earlier setDirty() or failed write stays in force when
// the image is unchanged. If serialize raises an error, the cache and flags keep their values.
void SharedObjectImpl::detectChanges()
{
    bool empty;
    std::optional<Bytes> image = serialize(empty);
    m_cachedEmpty = empty;
    m_imageFailed = !image;
    if (!image) {
        m_cachedImage.clear();
        m_dirty = true;
    } else if (*image != m_cachedImage) {
        m_cachedImage = std::move(*image);
        m_dirty = true;
    }
}

bool SharedObjectImpl::flush(double minimumDiskSpace, bool)
{
    // A remote object without a persistence copy has nothing on disk.
    if (!isPersistent())
        return false;
    // A write the writer thread could not make is made again here, on this
    // thread, so that this flush reports how it went.
    const bool retry = !m_paths.filePath.empty() && sharedobjectwriter::takeFailure(m_paths.filePath);
    // The data may still match the cached image; without this the flush would report success and
    // the failed write would never be repeated.
    if (retry)
        m_dirty = true;
    // The storage limit answers "none" here, so the usage rule never refuses.
    detectChanges();
    if (!m_dirty)
        return true;
    if (m_imageFailed)
        return false;
    (void)minimumDiskSpace;
    // Change detection has just built the image of the current data.
    if (m_paths.filePath.empty())
        return false;
    // An emptied object still goes through writeFile, which removes its file instead of writing
    // one.
    const bool here = retry && !m_cachedEmpty;
    if (here ? !writeSharedObjectFile(m_paths.filePath, m_cachedImage) : !writeFile(m_cachedImage, m_cachedEmpty))
        return false;
    if (here)
        m_paths.existingFile = m_paths.filePath;
    m_dirty = false;
    return true;
}

bool SharedObjectImpl::writeFile(const Bytes& image, bool empty)
{
    const std::string& target = m_paths.filePath;
    if (empty) {
        // A queued write must not bring the file back after it is gone.
        sharedobjectwriter::waitForWrites();
        const bool removed = writeSharedObjectFile(target, {});
        if (!m_paths.legacyFilePath.empty() && m_paths.legacyFilePath != target)
            std::remove(m_paths.legacyFilePath.c_str());
        m_paths.existingFile.clear();
        return removed;
    }
    if (!sharedobjectwriter::write(target, image))
        return false;
    // The write may still be queued, so this can name a file that is not on disk yet; readFile
    // therefore waits for the writer. A later failure is picked up by the next flush.
    m_paths.existingFile = target;
    return true;
}

void SharedObjectImpl::readFile()
{
    const bool migrating = m_paths.existingFile.empty();
    const std::string source = migrating ? m_paths.legacyRawPath : m_paths.existingFile;
    if (source.empty())
        return;
    sharedobjectwriter::waitForWrites();
    const std::optional<Bytes> file = readWholeFile(source);
    if (!file)
        return;
    loadImage(*file);
    if (migrating) {
        m_dirty = true;
        if (flush())
            std::remove(source.c_str());
    }
    // Building the image now gives later flushes something to compare with. Against the empty
    // cache it would mark a freshly read object dirty, so the flag is put back: dirty false before
    // stays false, and a flush without changes writes nothing.
    const bool wasDirty = m_dirty;
    detectChanges();
    m_dirty = wasDirty;
}

void SharedObjectImpl::loadImage(const Bytes& file)
{
    const auto header = parseSharedObjectHeader(file.data(), file.size());
    if (!header)
        return;
    // The flags are kept even if the name below does not match, and go into the next image.
    // Versions 2 and 3 carry none.
    if (header->version >= 4)
        m_reservedFlags = header->reservedFlags;
    if (::base::equalsNoCaseASCII(header->name, m_name))
        readProperties(file, header->propertiesBegin, header->propertiesEnd);
}

void SharedObjectImpl::readProperties(const Bytes& file, size_t begin, size_t end)
{
    OxmObject* object = data();
    if (!object)
        return;
    // Every read is bounded by the end of tag 2, so a count running past it
    // raises EOFError rather than reading the tags after it.
    BytesInput section(m_toplevel->core(), file.data() + begin, end - begin);
    ObjectDeserializer reader(m_toplevel, section);
    const uint32_t encoding = reader.readUnsignedInt();
    m_objectEncoding = encoding;
    // Reading the u32 has already raised EOFError for a section under 4 bytes, so the subtraction
    // cannot wrap.
    if (!isAmf3(encoding))
        return readAmf0Properties(*object, file.data() + begin + 4, end - begin - 4);
    // Entries are set as they are read. An EOFError keeps the earlier ones and leaves readFile
    // before it migrates or caches anything.
    while (section.available() > 0) {
        String* name = reader.readString();
        const Atom value = reader.readAtom();
        const bool pending = reader.readUnsignedByte() != 0;
        loadProperty(*object, name, value, pending);
    }
}

void SharedObjectImpl::loadProperty(OxmObject& object, String* name, Atom value, bool pending)
{
    object.setAtomProperty(m_toplevel->core()->strings().internString(name)->toAtom(), value);
    // A change the server never confirmed is sent again.
    if (pending && !isLocal()) {
        StringUtf8Copy text(name);
        // A stored Sent (2) or ChangedAfterSending (3) also comes back as Changed (1), because
        // only zero or not zero is looked at.
        m_changes[std::string(text.data(), size_t(text.length()))] = ChangeState::Changed;
        m_remoteDirty = true;
    }
}

void SharedObjectImpl::readAmf0Properties(OxmObject& object, const uint8_t* data, size_t size)
{
    // One reference list for the section, as it was written. A value cut
    // short raises EOFError, as the AMF3 reader does; the object-end marker
    // where a value should be ends the section.
    legacy::Amf0Stream stream(data, size);
    Amf0AtomReader reader(m_toplevel, stream, nullptr);
    DataInput& input = reader.input();
    while (stream.remaining() > 0) {
        // A name comes before the end marker too: the bytes 00 00 09 read as an empty name and
        // marker 9, and that name is dropped.
        String* name = input.readUTF();
        uint8_t marker = 0;
        const Atom value = reader.readAtom(&marker);
        if (marker == legacy::kAmf0ObjectEnd)
            return;
        const bool pending = input.readUnsignedByte() != 0;
        loadProperty(object, name, value, pending);
    }
}

uint32_t SharedObjectImpl::size() const
{
    bool empty;
    const std::optional<Bytes> image = serialize(empty);
    // Builds a new image and leaves the cache alone. With no properties the image still has its
    // header, for example 25 bytes for an AMF3 object named "abc" without a relative path, but the
    // answer is 0.
    return empty || !image ? 0 : uint32_t(image->size());
}

} // namespace storage
