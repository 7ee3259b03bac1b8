#pragma once
// The native half of zolvo.filesystem::File: the class's system folders
// (each asked once and cached for the life of the VM), temporary items, the
// platform URL conversions and the record natives the compiled path logic
// uses, and on instances the disk queries, the operations and their
// asynchronous forms.
//
// Every disk operation goes through the player's file-system layer, a
// platform::CTFileManager over the run's sandbox, which refuses any path
// outside the sandbox (3000) and records an error id for each failure;
// synchronous members raise IOError with it. An asynchronous operation
// runs as one item on the player's background worker, in queue order, with
// the worker's own file manager and copies of the paths; its completion
// comes back on the main thread as "complete", "directoryListing" or
// "ioError". While it runs the File is kept alive by the task; cancel (or
// the File's end) detaches the task, which then dispatches nothing.
//
// Names are bytes here and are kept exactly as given: no Unicode
// normalisation is applied to a path or a listed name.
//
// Main thread only (the task's run step excepted).

#include "storage/files/script/FileReferenceNatives.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace platform { class CTFileManager; }

namespace coreplayer {

class CorePlayer;
class FileTask;

class FileObject final : public FileReferenceObject {
public:
    FileObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~FileObject() override;

    // ---- Natives ----
    void _setFileInfo(qorex::String* path, uint32_t flags, uint32_t redline);
    qorex::String* _getCanonicalPath();

    bool get_exists();
    bool get_isDirectory();
    bool get_isHidden();
    bool get_isPackage();
    bool get_isSymbolicLink();
    double get_spaceAvailable();
    qorex::Atom get_icon();
    bool get_preventBackup();
    void set_preventBackup(bool value);
    bool get_downloaded();
    void set_downloaded(bool value);
    void createDirectory();
    void deleteFile();
    void deleteDirectory(bool deleteDirectoryContents);
    void copyTo(FileReferenceObject* newLocation, bool overwrite);
    void moveTo(FileReferenceObject* newLocation, bool overwrite);
    void moveToTrash();
    qorex::OxmObject* getDirectoryListing();
    bool _isInApplicationFolder();
    void _openWithDefaultApplication();

    void deleteFileAsync();
    void deleteDirectoryAsync(bool deleteDirectoryContents);
    void copyToAsync(FileReferenceObject* newLocation, bool overwrite);
    void moveToAsync(FileReferenceObject* newLocation, bool overwrite);
    void moveToTrashAsync();
    void getDirectoryListingAsync();
    void _cancel();

    void browseForOpen(qorex::String* title, qorex::OxmObject* typeFilter);
    void browseForOpenMultiple(qorex::String* title, qorex::OxmObject* typeFilter);
    void browseForSave(qorex::String* title);
    void browseForDirectory(qorex::String* title);

    // ---- The task's side ----
    FileTask* pendingTask() const { return m_pendingTask; }
    // The task completed or was cancelled: the file has none pending.
    void taskDetached() { m_pendingTask = nullptr; }
    // A new File (of this file's class) on 'path' with these flags.
    FileObject* newFile(const std::string& path, uint32_t flags, uint32_t redline);

private:
    const platform::CTFileManager& files() const;
    // IOError with the layer's recorded id (2038 when none).
    [[noreturn]] void raiseLayerError();
    // A path of the destination (ArgumentError 2007 "destination" for
    // null, IllegalOperationError 2037 without a path).
    const std::string& destinationPath(FileReferenceObject* newLocation);
    void transfer(FileReferenceObject* newLocation, bool overwrite, bool moving);
    // IllegalOperationError 2037 while a task is pending; then the task
    // runs and the file keeps it as pending.
    void startTask(std::unique_ptr<FileTask> task);
    void browseUnsupported();

    FileTask* m_pendingTask = nullptr;
    bool m_preventBackupWish = false;
};

namespace files {

// Copying or moving a folder into itself.
constexpr int32_t kCopyOntoItself = 3014;

// The system folders a File names.
enum class SystemFolder : uint32_t { User, Documents, Desktop, Cache, AppData, AppStorage, AppResource, Count };

// Whether copying or moving 'source' onto 'destination' would put a folder
// into itself: the destination is the source or one of its folders, each
// made canonical where the layer can.
bool isPathSelfOrAncestor(const platform::CTFileManager& files, const std::string& source, const std::string& destination);

} // namespace files

} // namespace coreplayer

namespace qorex {

using coreplayer::FileObject;

class FileClass final : public ClassClosure {
public:
    explicit FileClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    FileClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }

    // ---- Natives ----
    OxmObject* getRootDirectories();
    String* urlFromPath(String* path);
    String* pathFromUrl(String* url);
    String* _getNativePathFor(FileReferenceObject* fileReference);
    uint32_t _getFlagsFor(FileReferenceObject* fileReference);
    uint32_t _getRedlineFor(FileReferenceObject* fileReference);
    void _checkAccessFor(FileReferenceObject* fileReference);
    void _checkPathAccessFor(FileReferenceObject* fileReference);
    void _checkUpdateFor(FileReferenceObject* fileReference);
    String* _getAppId();
    String* _getPubId();
    String* _systemCharset();
    // The native path of a system folder (coreplayer::files::SystemFolder),
    // normalised, asked once and then kept; IllegalOperationError 2014 when
    // the platform has none.
    String* _folderPath(uint32_t which);
    String* _createTempFile();
    String* _createTempDirectory();

    // The cached folder path (UTF-8).
    const std::string& folderPath(coreplayer::files::SystemFolder which);
    // Whether applicationStorageDirectory has still to make its folder.
    bool ensureStorageFolder() const { return m_ensureStorageFolder; }
    void storageFolderMade() { m_ensureStorageFolder = false; }

private:
    std::array<std::optional<std::string>, size_t(coreplayer::files::SystemFolder::Count)> m_folders;
    bool m_ensureStorageFolder = true;
};

} // namespace qorex
