#pragma once
// The native halves of zolvo.net::FileReference, FileReferenceList and
// FileFilter, and the access checks every file operation of the runtime
// passes (File's operations, file streams, database connections).
//
// A FileReferenceObject holds the record of one file: its native path
// (UTF-8, absolute; absent for a reference without a file), its name (the
// text after the path's last "/" or ":"), the permission flags
// (files::FileFlags, always stored OR 15 once a path is given) and, for a
// File, its redline: how many characters of the path are the file's root
// (0: none). The checks ask the calling code's security domain for a
// privilege: the runtime holds every one; application content every file
// privilege but "fileWriteResource"; other content none. A refusal is a
// SecurityError whose message is the privilege's value.
//
// The player's one file dialog belongs to the player's FileReferenceManager:
// a browse is answered by the player's FileDialogAnswers two steps later
// ("select" with the chosen file, or "cancel"; this platform has none, so
// without answers every browse is cancelled). A File's browse reports
// "ioError" 3230 at once.
//
// Content of version 10 and later runs one operation at a time on a
// record (download, browse or upload, load, save): another one meanwhile
// is IllegalOperationError 2174. The operation ends when it finishes, on
// cancel, or at once when a check after its start fails.
//
// Main thread only.

#include "gc/barriers/RCPtr.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "storage/files/script/FileReferenceManager.h"
#include "storage/files/script/FileTransferRecord.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/strings/String.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qorex {
class ArrayObject;
class ByteArrayObject;
class String;
class URLRequestObject;
}

namespace coreplayer {

class PlayerToplevel;

namespace files {

enum class Operation : uint8_t { None, Download, BrowseOrUpload, Load, Save };

enum class Privilege : uint8_t { File, FileRead, FileWrite, FileAppstore, FilePathAccess, FileTemp, FileWriteResource };

// "file", "fileRead", ..., "fileWriteResource".
const char* privilegeValue(Privilege privilege);
// Whether the code running in 'top' holds 'privilege'.
bool holdsPrivilege(PlayerToplevel* top, Privilege privilege);
// SecurityError with the privilege's value unless the running code holds it.
void checkPrivilege(PlayerToplevel* top, Privilege privilege);

} // namespace files

// The manager's reports become events on the object: "select", "cancel",
// "open", "progress", "complete", "ioError" 2038, "securityError" 2048 or
// 2049, and an upload's "httpResponseStatus", "httpStatus" and
// "uploadCompleteData".
class FileReferenceObject : public EventDispatcherObject, public FileTransferRecord {
public:
    FileReferenceObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~FileReferenceObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- The record ----
    bool hasPath() const override { return m_path.has_value(); }
    // Empty without a path.
    const std::string& path() const override { return m_path ? *m_path : m_name; }
    const std::string& name() const override { return m_name; }
    uint32_t flags() const { return m_flags; }
    uint32_t redline() const { return m_redline; }
    // Gives the record a path (no path for null): its name from the path,
    // flags OR 15, the redline.
    void assignFile(const std::optional<std::string>& path, uint32_t flags, uint32_t redline) override;
    // A collector root of the object.
    std::shared_ptr<void> hold() override;
    // The root the redline keeps ("" without one).
    std::string root() const;

    // ---- The access checks (IllegalOperationError 2037 without a path) ----
    // Flag 1 passes; 32 asks "fileTemp"; else 16 "fileAppstore"; else 64
    // passes for application content; else "fileRead".
    void checkReadAccess();
    // Neither flag 1 nor 8: passes. 64 first asks "fileWriteResource"; then
    // 32 "fileTemp", else 16 "fileAppstore", else "fileWrite".
    void checkWriteAccess();
    // "filePathAccess".
    void checkPathAccess();
    // "file" (no path needed).
    void checkFileAccess();

    // ---- The record's operation ----
    // For content of version 10 and later: IllegalOperationError 2174 while
    // another operation runs, else 'kind' runs. Older content tracks none.
    void beginOperation(files::Operation kind);
    void endOperation() override { m_operation = files::Operation::None; }
    files::Operation operation() const { return m_operation; }
    // Set by cancel; a new operation clears it.
    bool cancelled() const { return m_cancelled; }

    // ---- Natives ----
    qorex::String* get_name();
    double get_size();
    qorex::String* get_type();
    qorex::String* get_creator();
    qorex::OxmObject* get_creationDate();
    qorex::OxmObject* get_modificationDate();
    bool browse(qorex::OxmObject* typeFilter);
    void upload(qorex::URLRequestObject* request, qorex::String* uploadDataFieldName, bool testUpload);
    void uploadUnencoded(qorex::URLRequestObject* request);
    void download(qorex::URLRequestObject* request, qorex::String* defaultFileName);
    // Also stops the record's transfer.
    void cancel();
    // IllegalOperationError 2014 for content before version 10; else the
    // bytes of the last load once it has completed, null before.
    qorex::OxmObject* get_data();
    // Checked in this order: 2014 for content before version 10; 2086 when
    // the settings refuse reading files; 2174 while another operation
    // runs; 2037 without a file whose contents may be read. Then the file
    // is read into 'bytes' (FileReferenceManager::startLoad).
    void _load(qorex::OxmObject* bytes);
    // 2014 before version 10; 2086 when the settings refuse downloads;
    // 2176 outside privileged content; 2174 while another operation runs;
    // 2087 for a default name no file may take; 2041 while a dialog is
    // open. Then the save dialog asks for the target.
    void _save(qorex::OxmObject* bytes, qorex::String* defaultFileName);

    // ---- A load's result ----
    void loadStarted() { m_loaded = nullptr; }
    void loadFinished(qorex::ByteArrayObject* bytes);

    // ---- The manager's reports ----
    void reportSelect() override;
    void reportCancel() override;
    void reportOpen() override;
    void reportProgress(uint64_t done, uint64_t total) override;
    void reportComplete() override;
    void reportIOError(const std::string& url) override;
    void reportRefused(bool upload, const std::string& callerURL, const std::string& url) override;
    // Success: "httpResponseStatus", "complete", then "uploadCompleteData"
    // with a body. Failure: with a status, "httpResponseStatus" and
    // "httpStatus" (and "uploadCompleteData" for a listener of the
    // responses); then "ioError" 2038.
    void reportUploadEnd(const UploadEnd& end) override;

protected:
    // IllegalOperationError 2037 without a path.
    void requirePath();

private:
    qorex::OxmObject* dateOf(bool creation);
    void beginUpload(qorex::URLRequestObject* request, qorex::String* fieldName, bool unencoded);

    KKgc::RCPtr<qorex::OxmObject> m_loaded;
    std::optional<std::string> m_path;
    std::string m_name;
    uint32_t m_flags = 0;
    uint32_t m_redline = 0;
    files::Operation m_operation = files::Operation::None;
    bool m_cancelled = false;
};

// A chosen path becomes a new FileReference at the end of fileList.
class FileReferenceListObject final : public EventDispatcherObject, public FileListRecord {
public:
    using EventDispatcherObject::EventDispatcherObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    qorex::OxmObject* get_fileList() { return m_fileList.get(); }
    bool browse(qorex::OxmObject* typeFilter);
    // fileList becomes a new empty Array.
    void resetFileList();

    std::shared_ptr<void> hold() override;
    void addChosenFile(const std::string& path) override;
    void reportChosen() override;
    void reportCancel() override;

private:
    KKgc::RCPtr<qorex::OxmObject> m_fileList;
};

class FileFilterObject final : public qorex::OxmObject {
public:
    using qorex::OxmObject::OxmObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    qorex::String* get_description() { return m_description.get(); }
    void set_description(qorex::String* value) { m_description = value; }
    qorex::String* get_extension() { return m_extension.get(); }
    void set_extension(qorex::String* value) { m_extension = value; }
    qorex::String* get_macType() { return m_macType.get(); }
    void set_macType(qorex::String* value) { m_macType = value; }

private:
    KKgc::RCPtr<qorex::String> m_description;
    KKgc::RCPtr<qorex::String> m_extension;
    KKgc::RCPtr<qorex::String> m_macType;
};

} // namespace coreplayer

namespace qorex {

using coreplayer::FileFilterObject;
using coreplayer::FileReferenceListObject;
using coreplayer::FileReferenceObject;

class FileReferenceClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    ~FileReferenceClass() override;
    // IllegalOperationError 3731 unless the calling player is the root player.
    void _ensureIsRootPlayer();
};

class FileReferenceListClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

class FileFilterClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

} // namespace qorex
