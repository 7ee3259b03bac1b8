// File's instance natives: the record, the disk queries and operations, the
// asynchronous forms on the player's background worker, and the browse
// methods, which have no dialog here.

#include "storage/files/script/FileNatives.h"

#include "platform/files/BackupExclusion.h"
#include "platform/files/CTFileManager.h"
#include "platform/files/DirectoryIterator.h"
#include "platform/files/FileErrors.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/events/helpers/EventHelpers.h"
#include "storage/files/script/FilePaths.h"
#include "storage/files/script/FileTasks.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/FileIds.h"
#include "gc/roots/GCRoot.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"

namespace coreplayer {

using namespace qorex;
namespace classes = qorex::scriptblocks::player::classes;

namespace {

// Raised for a destination without a path, for a second asynchronous task while one is pending,
// and when there is no background worker to run a task.
constexpr int32_t kInvalidCall = 2037;
constexpr int32_t kBrowseUnsupported = 3230;
// openWithDefaultApplication: no application opens files on this platform.
constexpr int32_t kOpenRefused = 2038;

// A null String gives empty text, the same result as an empty one. Where null has to stay
// distinct, as in _setFileInfo, the caller tests for it first.
std::string utf8(String* s)
{
    if (!s)
        return {};
    StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

// Adds a "/" unless the path already ends with one, so "/" and "a" give "/a" rather than "//a". An
// empty path also gets the separator: "" and "a" give "/a".
std::string appendComponent(const std::string& path, const std::string& name)
{
    return !path.empty() && path.back() == '/' ? path + name : path + "/" + name;
}

} // namespace

namespace files {

// Both paths canonical where the layer can make them so; then the source's
// folders are walked up while it is longer than the destination.
bool isPathSelfOrAncestor(const platform::CTFileManager& layer, const std::string& source, const std::string& destination)
{
    // True when the destination is the source itself or a folder above it. For source "/a/b/c" and
    // destination "/a/b", the source is cut to "/a/b", the sizes match and the texts are equal.
    // For destination "/a/x" it is cut to "/a/b" and then "/a", which is shorter than "/a/x", so
    // the answer is false.
    std::string from = source, to = destination;
    // The canonical form is taken on a copy, so a failed call leaves the path as the caller gave
    // it and the comparison goes on with that text.
    std::string canonical = from;
    if (layer.getCanonicalPath(canonical))
        from = canonical;
    canonical = to;
    if (layer.getCanonicalPath(canonical))
        to = canonical;
    while (from.size() > to.size()) {
        size_t slash = from.rfind('/');
        if (slash == std::string::npos)
            break;
        // A slash at index 0 is kept, so "/a" is cut to "/" and can still equal a destination of
        // "/".
        from.resize(slash == 0 ? 1 : slash);
    }
    return from.size() == to.size() && from == to;
}

} // namespace files

FileObject::FileObject(DispatchTable* ivtable, OxmObject* delegate) : FileReferenceObject(ivtable, delegate) { }

FileObject::~FileObject()
{
    // The task belongs to the background work queue and can outlive this object. Detaching it
    // breaks the link, so that its completion does not reach a destroyed File.
    if (m_pendingTask)
        m_pendingTask->detach();
}

// The lookup goes through the core player each time it is called. Without a player it raises an
// I/O error and does not return a layer, so callers use the result without a test.
const platform::CTFileManager& FileObject::files() const
{
    CorePlayer* player = corePlayerOf(playerToplevel()->playerCore());
    if (!player)
        playerToplevel()->throwIOError(platform::kFileIOError);
    return globalsOf(*player).fileManager();
}

void FileObject::raiseLayerError()
{
    // Call this straight after the layer operation that failed: it reads the layer's last recorded
    // error, which another layer call could replace. An id of 0 means nothing was recorded, and
    // the general I/O error is raised in its place.
    const int32_t id = files().getLastError();
    playerToplevel()->throwIOError(id ? id : platform::kFileIOError);
}

FileObject* FileObject::newFile(const std::string& path, uint32_t flags, uint32_t redline)
{
    // Builds a File through the script class, so it is constructed as script code would do it, and
    // then fills in its record.
    ClassClosure* cls = playerToplevel()->playerClass(classes::File::id);
    // Slot 0 holds the class and is not counted as an argument, hence the count of 0 with an array
    // of one.
    Atom argv[1] = {cls->atom()};
    auto* made = atomPointer<FileObject>(cls->construct(0, argv));
    made->assignFile(path, flags, redline);
    return made;
}

// ---- The record ----

void FileObject::_setFileInfo(String* path, uint32_t flags, uint32_t redline)
{
    // A null path becomes "no path", which differs from an empty one: hasPath() and requirePath()
    // depend on that difference.
    assignFile(path ? std::optional<std::string>(utf8(path)) : std::nullopt, flags, redline);
}

String* FileObject::_getCanonicalPath()
{
    requirePath();
    const platform::CTFileManager& layer = files();
    // Repeated until it settles (at most 30 rounds); the path as it was
    // when a round fails or it never settles.
    std::string current = path();
    // One pass may lead to a path that can itself be resolved further, so each result is fed back
    // in. If "/a" becomes "/b" and "/b" becomes "/c", the third round meets "/c" again and stops
    // there.
    for (int round = 0; round < 30; ++round) {
        std::string next = current;
        if (!layer.getCanonicalPath(next)) {
            current = path();
            break;
        }
        if (next == current)
            break;
        current = next;
        // This is reached only when the thirtieth round still changed the path, as with forms that
        // lead to one another in a circle. The original path is then returned.
        if (round == 29)
            current = path();
    }
    return CoreStrings::of(core()).newStringUTF8(current.c_str(), int32_t(current.size()));
}

// ---- Queries ----

bool FileObject::get_exists()
{
    checkReadAccess();
    return files().exists(path());
}

bool FileObject::get_isDirectory()
{
    checkReadAccess();
    return files().isDirectory(path());
}

bool FileObject::get_isHidden()
{
    checkReadAccess();
    // A path with nothing at it is reported as not hidden, whatever its name looks like.
    return files().exists(path()) && files().isHidden(path());
}

bool FileObject::get_isPackage()
{
    checkReadAccess();
    return false;
}

bool FileObject::get_isSymbolicLink()
{
    checkReadAccess();
    return files().isSymbolicLink(path());
}

double FileObject::get_spaceAvailable()
{
    checkReadAccess();
    uint64_t free = 0;
    // A failed query reads as 0 bytes instead of raising an error. The 64-bit count becomes a
    // double, which is exact up to 2^53.
    return files().getFreeSpace(path(), free) ? double(free) : 0;
}

Atom FileObject::get_icon()
{
    checkReadAccess();
    return kNullObjectAtom;
}

bool FileObject::get_preventBackup()
{
    // The disk is the authority once something exists at the path. Until then the remembered wish
    // is the answer, and createDirectory applies it to the folder it makes.
    if (hasPath() && files().exists(path()))
        return files().isExcludedFromBackup(path());
    return m_preventBackupWish;
}

void FileObject::set_preventBackup(bool value)
{
    // The wish is stored first and whatever the disk says, so it can be set before the item
    // exists. The outcome of marking an existing item is ignored on purpose: setting the property
    // raises no error for it.
    m_preventBackupWish = value;
    if (hasPath() && files().exists(path()))
        (void)files().setExcludedFromBackup(path(), value);
}

bool FileObject::get_downloaded()
{
    checkReadAccess();
    return false;
}

void FileObject::set_downloaded(bool)
{
    checkReadAccess();
}

// ---- Operations ----

// A file in the way is "not a folder" (3007): the layer records no id for it.
void FileObject::createDirectory()
{
    checkWriteAccess();
    const platform::CTFileManager& layer = files();
    // Cleared so that an id left by an earlier operation is not taken for this failure. Without it
    // the zero test below could not tell "nothing recorded" from an old error.
    layer.setLastError(0);
    if (!layer.createFolders(path())) {
        if (!layer.getLastError())
            layer.setLastError(platform::kNotADirectory);
        raiseLayerError();
    }
    // The mark is written only where it differs from the wish, so a folder that already agrees is
    // left alone. A failure here does not undo or fail the creation.
    if (layer.isExcludedFromBackup(path()) != m_preventBackupWish)
        (void)layer.setExcludedFromBackup(path(), m_preventBackupWish);
}

void FileObject::deleteFile()
{
    checkWriteAccess();
    if (!files().deleteFile(path()))
        raiseLayerError();
}

void FileObject::deleteDirectory(bool deleteDirectoryContents)
{
    checkWriteAccess();
    // With the flag the whole tree goes. Without it the layer's plain folder deletion is used, and
    // its refusal comes back through raiseLayerError.
    if (!(deleteDirectoryContents ? files().deleteTree(path()) : files().deleteFolder(path())))
        raiseLayerError();
}

// Shared by the immediate and asynchronous copies and moves, so both reject a bad destination
// alike: a null one is an ArgumentError naming the parameter, one without a path an illegal
// operation. The reference returned is to the destination object's own path, so it holds as long
// as that object and its path do.
const std::string& FileObject::destinationPath(FileReferenceObject* newLocation)
{
    if (!newLocation)
        playerToplevel()->throwArgumentError(2007, CoreStrings::of(core()).newStringUTF8("destination"));
    if (!newLocation->hasPath())
        playerToplevel()->throwIllegalOperationError(kInvalidCall);
    return newLocation->path();
}

void FileObject::transfer(FileReferenceObject* newLocation, bool overwrite, bool moving)
{
    const std::string& destination = destinationPath(newLocation);
    // A move removes the source and so needs write access to it, while a copy needs only read
    // access. Both sides are checked before any path is looked at on disk.
    moving ? checkWriteAccess() : checkReadAccess();
    newLocation->checkWriteAccess();
    const platform::CTFileManager& layer = files();
    // Tested before the layer is called, because with overwrite the destination could be cleared
    // first, and here that would take the source with it.
    if (files::isPathSelfOrAncestor(layer, path(), destination))
        playerToplevel()->throwIOError(files::kCopyOntoItself);
    if (!(moving ? layer.move(path(), destination, overwrite) : layer.copy(path(), destination, overwrite)))
        raiseLayerError();
}

void FileObject::copyTo(FileReferenceObject* newLocation, bool overwrite) { transfer(newLocation, overwrite, false); }
void FileObject::moveTo(FileReferenceObject* newLocation, bool overwrite) { transfer(newLocation, overwrite, true); }

// There is no trash here: the item goes for good.
void FileObject::moveToTrash()
{
    checkWriteAccess();
    if (!files().deleteTree(path()))
        raiseLayerError();
}

OxmObject* FileObject::getDirectoryListing()
{
    checkReadAccess();
    const platform::CTFileManager& layer = files();
    // The two tests give separate errors for a missing item and for one that is not a folder,
    // before the folder is opened.
    if (!layer.exists(path()))
        playerToplevel()->throwIOError(platform::kFileDoesNotExist);
    if (!layer.isDirectory(path()))
        playerToplevel()->throwIOError(platform::kNotADirectory);
    OxmObject* list = playerToplevel()->newArray(nullptr, 0);
    // Creating the File objects below can run the collector, so the array is rooted for as long as
    // it is being filled.
    KKgc::GCRoot keep(core()->gc(), &list, sizeof list);
    platform::DirectoryEntry entry;
    layer.setLastError(0);
    std::unique_ptr<platform::CTDirectoryIterator> it = layer.openDirectory(path(), entry);
    // No iterator and no error means an empty folder, and the empty array is returned. The error
    // was cleared before opening so that the two cases can be told apart.
    if (!it && layer.getLastError())
        raiseLayerError();
    if (it) {
        // Opening already fills in the first entry, so the entry is used before next() is asked
        // for another. A while loop would skip it.
        do {
            // Entries take over this File's flags and redline, so access to them is judged as it
            // is for the folder they came from.
            FileObject* made = newFile(appendComponent(path(), entry.name), flags(), redline());
            list->setUintProperty(list->getLengthProperty(), made->atom());
        } while (it->next(entry));
    }
    return list;
}

bool FileObject::_isInApplicationFolder()
{
    requirePath();
    auto* cls = static_cast<FileClass*>(playerToplevel()->playerClass(classes::File::id));
    return files::pathHasPrefix(path(), cls->folderPath(files::SystemFolder::AppResource));
}

void FileObject::_openWithDefaultApplication()
{
    requirePath();
    playerToplevel()->throwIOError(kOpenRefused);
}

// ---- Asynchronous forms ----

void FileObject::startTask(std::unique_ptr<FileTask> task)
{
    // One task per File at a time; a second request is refused rather than queued. The task was
    // already built by the caller and is freed with the unique_ptr when this throws.
    if (m_pendingTask)
        playerToplevel()->throwIllegalOperationError(kInvalidCall);
    CorePlayer* player = corePlayerOf(playerToplevel()->playerCore());
    if (!player || !backgroundWorkOf(*player).get())
        playerToplevel()->throwIllegalOperationError(kInvalidCall);
    // The plain pointer has to be taken before the move on the next line, after which the queue
    // owns the task. It serves to refuse a second task and to detach this one.
    m_pendingTask = task.get();
    queueBackgroundWork(std::move(task), *player);
}

void FileObject::deleteFileAsync()
{
    checkWriteAccess();
    // Access is checked here, on the calling thread, so a refusal is thrown at the caller. The
    // task gets the path as it is now.
    startTask(std::make_unique<FileTask>(this, FileTask::Kind::DeleteFile, path()));
}

void FileObject::deleteDirectoryAsync(bool deleteDirectoryContents)
{
    checkWriteAccess();
    // The flag picks the task kind, the same choice deleteDirectory makes between a tree and a
    // plain folder.
    startTask(std::make_unique<FileTask>(this, deleteDirectoryContents ? FileTask::Kind::DeleteTree : FileTask::Kind::DeleteDirectory,
                                         path()));
}

void FileObject::copyToAsync(FileReferenceObject* newLocation, bool overwrite)
{
    const std::string& destination = destinationPath(newLocation);
    checkReadAccess();
    newLocation->checkWriteAccess();
    // Source, destination and overwrite all go into the task, so the worker needs nothing from the
    // destination object.
    startTask(std::make_unique<FileTask>(this, FileTask::Kind::Copy, path(), destination, overwrite));
}

void FileObject::moveToAsync(FileReferenceObject* newLocation, bool overwrite)
{
    const std::string& destination = destinationPath(newLocation);
    checkWriteAccess();
    newLocation->checkWriteAccess();
    startTask(std::make_unique<FileTask>(this, FileTask::Kind::Move, path(), destination, overwrite));
}

void FileObject::moveToTrashAsync()
{
    checkWriteAccess();
    startTask(std::make_unique<FileTask>(this, FileTask::Kind::Trash, path()));
}

void FileObject::getDirectoryListingAsync()
{
    checkReadAccess();
    startTask(std::make_unique<FileTask>(this, FileTask::Kind::Listing, path()));
}

void FileObject::_cancel()
{
    // With no task pending this does nothing.
    if (FileTask* task = m_pendingTask)
        task->detach();
}

// ---- Browsing: no dialog on this platform ----

void FileObject::browseUnsupported()
{
    CorePlayer* player = corePlayerOf(playerToplevel()->playerCore());
    // Players other than the root one get no event at all. The root player gets an "ioError" event
    // rather than an exception, so the browse methods return normally.
    if (!player || !isRootPlayer(*player))
        return;
    dispatchIOErrorEvent(this, CoreStrings::of(this->core()).internConstantString("ioError"), false, false, kBrowseUnsupported, nullptr);
}

void FileObject::browseForOpen(String*, OxmObject*) { browseUnsupported(); }
void FileObject::browseForOpenMultiple(String*, OxmObject*) { browseUnsupported(); }
void FileObject::browseForSave(String*) { browseUnsupported(); }
void FileObject::browseForDirectory(String*) { browseUnsupported(); }

} // namespace coreplayer
