/*
 * Owns the live shared objects and decides when they are looked up, saved and destroyed. Saves go
 * through flushQuietly, so a script error in one object does not keep the others from being saved.
 * framePass does the regular work: it sends remote changes, finishes postponed closes, then saves
 * every object and drops the released ones. routeSharedObjectMessage brings a server message to
 * the remote object it names. Saving uses an object's VM core, so destroyObjectsOf has to run
 * while that core is still alive.
 */
#include "storage/shared/SharedObjectList.h"

#include "base/text/strings/CStringUtils.h"
#include "storage/shared/SharedObjectNames.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"

#include <algorithm>
#include <filesystem>
#include <limits>

namespace storage {

namespace fs = std::filesystem;

namespace {

bool hasSharedObjectExtension(const std::string& name)
{
    if (name.size() < 4)
        return false;
    // Compares just the last four characters, ignoring ASCII case, so "SAVE.SOL" matches and so
    // does a file named only ".sol".
    const std::string_view ext = std::string_view(name).substr(name.size() - 4);
    for (const char* known : { ".sol", ".ssl", ".sor", ".ssr" })
        if (::base::equalsNoCaseASCII(ext, known))
            return true;
    return false;
}

// Deletes the shared-object files below 'folder' and then every folder the
// deletion left empty; other files stay. Links are not followed.
void deleteSharedObjectTree(const std::string& folder)
{
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(folder, ec)))
        return;
    std::vector<fs::path> folders;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        if (fs::is_directory(st))
            folders.push_back(it->path());
        else if (fs::is_regular_file(st) && hasSharedObjectExtension(it->path().filename().string()))
            fs::remove(it->path(), ec);
    }
    // A folder's path is longer than its parent's, so longest first empties children before
    // parents: "/a/b/c" goes before "/a/b". The top folder is added after the sort to come last.
    std::sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) { return a.native().size() > b.native().size(); });
    folders.push_back(folder);
    for (const fs::path& f : folders)
        if (fs::is_empty(f, ec))
            fs::remove(f, ec);
}

} // namespace

// Adds up regular files without following links and leaves out the one at 'excluded'. A folder
// that cannot be opened counts as 0.
uint32_t folderTreeUsage(const std::string& folder, const std::string& excluded)
{
    std::error_code ec;
    uint64_t total = 0;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!fs::is_regular_file(it->symlink_status(ec)) || ::base::equalsNoCaseASCII(it->path().string(), excluded))
            continue;
        const uintmax_t size = fs::file_size(it->path(), ec);
        // On an error file_size returns the largest uintmax_t, which must not reach the total.
        if (!ec)
            total += size;
    }
    // The sum is kept in 64 bits and capped, so 5 GiB reports 4294967295 rather than wrapping to 1
    // GiB.
    return uint32_t(std::min<uint64_t>(total, std::numeric_limits<uint32_t>::max()));
}

SharedObjectList::~SharedObjectList()
{
    // Runs before the members go, while the objects can still be saved; destroying them then
    // disconnects each one and tells its owner.
    flushAll();
}

SharedObjectImpl* SharedObjectList::find(const std::string& identity, bool secure) const
{
    for (const auto& object : m_objects)
        if (object->isLocal() && object->isSecure() == secure && ::base::equalsNoCaseASCII(object->identity(), identity))
            return object.get();
    return nullptr;
}

// The persistent-on-disk flag is not compared, so two requests that differ only in it find the
// same object.
SharedObjectImpl* SharedObjectList::findRemote(const std::string& identity, const std::string& remoteUri, bool onServer, bool secure) const
{
    for (const auto& object : m_objects) {
        const uint16_t flags = object->flags();
        if (!object->isLocal() && bool(flags & kPersistentOnServer) == onServer && bool(flags & kSecureObject) == secure
            && ::base::equalsNoCaseASCII(object->identity(), identity) && ::base::equalsNoCaseASCII(object->remoteUri(), remoteUri))
            return object.get();
    }
    return nullptr;
}

SharedObjectImpl* SharedObjectList::add(std::unique_ptr<SharedObjectImpl> object)
{
    // New objects go to the front, so a lookup with several matches returns the one added last.
    // The returned pointer stays good while the list grows, because the list holds pointers to the
    // objects.
    m_objects.insert(m_objects.begin(), std::move(object));
    return m_objects.front().get();
}

void SharedObjectList::remove(SharedObjectImpl* object)
{
    // Compares addresses only, so a pointer that is not in the list is ignored without being read.
    // Erasing destroys the object, hence the flush before it.
    auto it = std::find_if(m_objects.begin(), m_objects.end(), [&](const auto& o) { return o.get() == object; });
    if (it == m_objects.end())
        return;
    flushQuietly(**it);
    m_objects.erase(it);
}

void SharedObjectList::flushAll()
{
    for (const auto& object : m_objects)
        flushQuietly(*object);
}

void SharedObjectList::framePass(double nowMs)
{
    // A report of one object may run script that changes the list.
    for (size_t i = 0; i < m_objects.size(); ++i) {
        SharedObjectImpl& object = *m_objects[i];
        qorex::ExceptionFrame frame(object.core());
        try {
            // Not forced, so the object's sync interval still applies. The close comes second and
            // handles one that was put off while a report was running.
            if (!object.isLocal())
                object.sendPendingChanges(false, nowMs);
            if (object.closeRequested())
                object.close(nowMs);
        } catch (const qorex::ScriptException&) {
            frame.beginCatch();
            qorex::CoreErrors::of(object.core()).clearPendingException();
        }
    }
    // Comes after the loop, so a released object still has its turn at sending in this pass. Each
    // persistent object is checked for changes here, and unchanged ones are not written.
    flushAndDrop([](const SharedObjectImpl& object) { return object.isReleased(); });
}

void SharedObjectList::destroyAll()
{
    flushAndDrop([](const SharedObjectImpl&) { return true; });
}

void SharedObjectList::destroyObjectsOf(const qorex::OxmCore* core)
{
    flushAndDrop([core](const SharedObjectImpl& object) { return object.core() == core; });
}

// Every object is flushed; those 'drop' picks are then destroyed. An
// object's flush may not reach the list, so the walk keeps no iterator
// across it.
template<class Drop> void SharedObjectList::flushAndDrop(Drop drop)
{
    for (size_t i = 0; i < m_objects.size();) {
        SharedObjectImpl& object = *m_objects[i];
        flushQuietly(object);
        // After an erase the next object moves to index i, so i stays. The result of the flush is
        // not looked at: a picked object goes even when its save failed.
        if (drop(object))
            m_objects.erase(m_objects.begin() + ptrdiff_t(i));
        else
            ++i;
    }
}

// Serializing can raise a script error, such as 1001 for encoding 0. It is caught here and cleared
// from the core, so it does not surface in unrelated script; the object's dirty flag is not
// lowered.
void SharedObjectList::flushQuietly(SharedObjectImpl& object)
{
    qorex::ExceptionFrame frame(object.core());
    try {
        object.flush();
    } catch (const qorex::ScriptException&) {
        frame.beginCatch();
        qorex::CoreErrors::of(object.core()).clearPendingException();
    }
}

void routeSharedObjectMessage(SharedObjectList& list, uint8_t type, const uint8_t* message, size_t size,
                              SharedObjectConnection& connection)
{
    const bool amf3 = type == uint8_t(SharedObjectMessageType::Amf3);
    // AMF3 messages count only on a connection of encoding 3, while both AMF0 types are taken at
    // any encoding. A message that fails a check is dropped without a report.
    if (amf3 && connection.objectEncoding() != 3)
        return;
    if (!amf3 && type != uint8_t(SharedObjectMessageType::Amf0) && type != uint8_t(SharedObjectMessageType::Amf0Legacy))
        return;
    const std::optional<SharedObjectMessageHeader> header = readSharedObjectMessageHeader(message, size, amf3);
    if (!header)
        return;
    std::string identity;
    if (!connection.remoteIdentity(header->name, identity))
        return;
    SharedObjectImpl* object = list.findRemote(identity, connection.remoteUri(), header->flags & kPersistentOnServer,
                                               header->flags & kSecureObject);
    // Another connection to the same server can lead to the same identity and URI, so the object
    // must also be attached to the connection the message came from.
    if (!object || object->connection() != &connection)
        return;
    object->applySyncMessage(type, message, size, *header);
}

uint32_t SharedObjectList::deleteAllSharedObjects(const SharedObjectOrigin& origin)
{
    SharedObjectPaths paths;
    // "dummy" only serves to get the origin's folders worked out; no file of that name is made
    // here.
    if (!sharedObjectFilePath(m_store, origin, "/", "dummy", false, paths))
        return 0;
    deleteSharedObjectTree(paths.legacyFolder);
    deleteSharedObjectTree(paths.folder);
    // The live objects still match their cached images, so without the dirty flag their next flush
    // would skip writing the deleted files again.
    for (const auto& object : m_objects)
        if (::base::equalsNoCaseASCII(object->paths().folder, paths.folder))
            object->setDirty();
    // Not always 0, since files with other extensions were left in place.
    return folderTreeUsage(paths.folder);
}

uint32_t SharedObjectList::sharedObjectDiskUsage(const SharedObjectOrigin& origin)
{
    SharedObjectPaths paths;
    if (!sharedObjectFilePath(m_store, origin, "/", "dummy", false, paths))
        return 0;
    // Measures what is on disk now, so a save still waiting for the writer is not yet counted.
    return folderTreeUsage(paths.folder);
}

} // namespace storage
