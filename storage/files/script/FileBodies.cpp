// File's compiled methods: the path logic over the record natives. Paths
// are native UTF-8 paths inside; script sees them as Strings. Redlines
// count UTF-16 units, as script code counts characters.

#include "player/events/EventNatives.h"
#include "storage/files/script/FileNatives.h"
#include "scriptblocks/player/classes/File.h"
#include "scriptblocks/player/classes/FileFilter.h"

#include "player/events/bodies/EventBodySupport.h"
#include "storage/files/script/FilePaths.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

#include <optional>
#include <string>
#include <vector>

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;
namespace files = coreplayer::files;
using files::SystemFolder;
using Flags = uint32_t;

namespace {

constexpr int32_t kNullReference = 1009;
constexpr int32_t kInvalidParam = 2004;
constexpr int32_t kNullPointer = 2007;
constexpr int32_t kInvalidCall = 2037;
constexpr int32_t kBadPathName = 3000;
constexpr int32_t kDoesNotExist = 3003;

constexpr Flags kRootedFlags = files::FileFlags::kLocalStore | files::FileFlags::kAppResource | files::FileFlags::kTemp;
constexpr Flags kClampedFlags = files::FileFlags::kLocalStore | files::FileFlags::kAppResource;

coreplayer::PlayerToplevel* topOf(script::Env env) { return static_cast<coreplayer::PlayerToplevel*>(env.toplevel()); }

FileClass* fileClass(script::Env env) { return static_cast<FileClass*>(topOf(env)->playerClass(classes::File::id)); }

std::string utf8(String* s)
{
    StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

// TypeError 1009 for a null string given to the path functions.
std::string requireText(script::Env env, String* s)
{
    if (!s)
        env.toplevel()->throwTypeError(kNullReference);
    return utf8(s);
}

String* text(script::Env env, const std::string& s)
{
    return CoreStrings::of(env.core()).newStringUTF8(s.c_str(), int32_t(s.size()));
}

[[noreturn]] void argumentError(script::Env env, int32_t id) { env.toplevel()->throwArgumentError(id); }

// The elements of an Array as strings.
std::vector<std::string> partsOf(script::Env env, OxmObject* array)
{
    std::vector<std::string> parts;
    const uint32_t n = array->getLengthProperty();
    parts.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
        parts.push_back(utf8(script::toString(env, array->getUintProperty(i))));
    return parts;
}

FileObject* newFile(script::Env env, std::initializer_list<Atom> args = {})
{
    return atomPointer<FileObject>(script::construct(env, fileClass(env)->atom(), args));
}

void giveFileInfo(script::Env env, FileObject* file, const std::optional<std::string>& path, Flags flags, uint32_t redline)
{
    if ((flags & kRootedFlags) && redline == 0) {
        if (!path)
            env.toplevel()->throwTypeError(kNullReference);
        redline = files::utf16Length(*path);
    }
    file->assignFile(path, files::FileFlags::kProgrammatic | flags, redline);
}

FileObject* getFile(script::Env env, const std::string& path, Flags flags, uint32_t redline)
{
    FileObject* file = newFile(env);
    giveFileInfo(env, file, path, flags, redline);
    return file;
}

// Algorithms of resolveComponents: the parts below this file's path; a
// result that leaves the root is clamped to it for the storage and
// application folders and loses the root otherwise.
FileObject* resolveParts(script::Env env, FileObject* self, const std::vector<std::string>& parts, FileObject* base, bool restrict)
{
    if (!base)
        base = newFile(env);
    if (!self->hasPath())
        env.toplevel()->throwIllegalOperationError(kInvalidCall);
    std::string normalized = files::normalizePath(self->path(), &parts, restrict);
    uint32_t red = self->redline();
    Flags flags = self->flags();
    if (red != 0) {
        const std::string root = self->root();
        if (!files::pathHasPrefix(normalized, root)) {
            if (flags & kClampedFlags) {
                normalized = root;
            } else {
                flags = files::FileFlags::kProgrammatic;
                red = 0;
            }
        }
    }
    giveFileInfo(env, base, normalized, flags, red);
    return base;
}

FileObject* folderFile(script::Env env, SystemFolder which, Flags flags)
{
    return getFile(env, fileClass(env)->folderPath(which), flags, 0);
}

std::optional<std::string> relativePathBetween(script::Env env, FileObject* self, FileReferenceObject* ref, bool useDotDot)
{
    if (!ref)
        env.toplevel()->throwArgumentError(kNullPointer, CoreStrings::of(env.core()).newStringUTF8("ref"));
    self->checkReadAccess();
    ref->checkReadAccess();
    if ((self->flags() & kClampedFlags) != (ref->flags() & kClampedFlags))
        return std::nullopt;
    return files::relativePath(self->path(), ref->path(), useDotDot);
}

// "/" + encodeURIComponent(part) for each part of the relative path of
// this file inside the folder; IllegalOperationError 2037 outside it.
String* folderURL(script::Env env, FileObject* self, SystemFolder which, Flags flags, const char* scheme)
{
    FileObject* folder = folderFile(env, which, flags);
    std::optional<std::string> relative = relativePathBetween(env, folder, self, false);
    if (!relative)
        env.toplevel()->throwIllegalOperationError(kInvalidCall);
    String* out = CoreStrings::of(env.core()).newStringUTF8(scheme);
    String* slash = CoreStrings::of(env.core()).newStringUTF8("/");
    for (const std::string& part : files::splitPath(*relative))
        out = String::concat(env.core(), String::concat(env.core(), out, slash), env.toplevel()->encodeURIComponent(text(env, part)));
    return out;
}

void setNativePath(script::Env env, FileObject* self, String* value)
{
    fileClass(env)->_checkAccessFor(nullptr);
    if (!value)
        argumentError(env, kNullPointer);
    const std::string path = utf8(value);
    if (files::pathIsRelative(path))
        argumentError(env, kInvalidParam);
    self->assignFile(files::normalizePath(path), files::FileFlags::kProgrammatic, 0);
}

void setURL(script::Env env, FileObject* self, String* value)
{
    if (!value)
        argumentError(env, kInvalidParam);
    files::UriParts parts;
    if (!files::splitUri(utf8(value), parts) || parts.scheme.empty())
        argumentError(env, kInvalidParam);
    std::string scheme = parts.scheme;
    for (char& c : scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (parts.authority && !parts.authority->empty() && *parts.authority != "localhost")
        argumentError(env, kInvalidParam);
    if (parts.path.empty() || parts.path[0] != '/')
        argumentError(env, kInvalidParam);
    if (scheme == "file") {
        String* native = fileClass(env)->pathFromUrl(text(env, "file://" + parts.path));
        setNativePath(env, self, native);
        return;
    }
    SystemFolder which;
    Flags flags;
    if (scheme == "app-storage") {
        which = SystemFolder::AppStorage;
        flags = files::FileFlags::kLocalStore;
    } else if (scheme == "app") {
        which = SystemFolder::AppResource;
        flags = files::FileFlags::kAppResource;
    } else {
        argumentError(env, kInvalidParam);
    }
    FileObject* folder = which == SystemFolder::AppStorage
        ? FileBodies::static_get_applicationStorageDirectory(env, fileClass(env))
        : folderFile(env, which, flags);
    const std::string decoded = utf8(env.toplevel()->decodeURIComponent(text(env, parts.path)));
    resolveParts(env, folder, files::splitPath(decoded), self, true);
}

} // namespace

// ---- Construction ----

void FileBodies::instanceInit(script::Env env, FileObject* self, String* path)
{
    eb::constructBase(env, self, {});
    if (!path)
        return;
    if (files::pathIsURL(utf8(path)))
        setURL(env, self, path);
    else
        setNativePath(env, self, path);
}

void FileFilterBodies::instanceInit(script::Env, FileFilterObject* self, String* description, String* extension, String* macType)
{
    self->set_description(description);
    self->set_extension(extension);
    self->set_macType(macType);
}

// ---- Class members ----

String* FileBodies::static_get_separator(script::Env env, FileClass*) { return text(env, "/"); }
String* FileBodies::static_get_lineEnding(script::Env env, FileClass*) { return text(env, "\n"); }

String* FileBodies::static_get_systemCharset(script::Env, FileClass* self)
{
    self->_checkAccessFor(nullptr);
    return self->_systemCharset();
}

FileObject* FileBodies::static_get_userDirectory(script::Env env, FileClass*) { return folderFile(env, SystemFolder::User, 0); }
FileObject* FileBodies::static_get_documentsDirectory(script::Env env, FileClass*) { return folderFile(env, SystemFolder::Documents, 0); }
FileObject* FileBodies::static_get_desktopDirectory(script::Env env, FileClass*) { return folderFile(env, SystemFolder::Desktop, 0); }
FileObject* FileBodies::static_get_cacheDirectory(script::Env env, FileClass*) { return folderFile(env, SystemFolder::Cache, 0); }

// The first call makes the folder.
FileObject* FileBodies::static_get_applicationStorageDirectory(script::Env env, FileClass* self)
{
    FileObject* folder = folderFile(env, SystemFolder::AppStorage, files::FileFlags::kLocalStore);
    if (self->ensureStorageFolder()) {
        folder->createDirectory();
        self->storageFolderMade();
    }
    return folder;
}

FileObject* FileBodies::static_get_applicationDirectory(script::Env env, FileClass*)
{
    return folderFile(env, SystemFolder::AppResource, files::FileFlags::kAppResource);
}

FileObject* FileBodies::static_createTempFile(script::Env env, FileClass* self)
{
    return newFile(env, {script::toAtom(env, self->_createTempFile())});
}

FileObject* FileBodies::static_createTempDirectory(script::Env env, FileClass* self)
{
    return newFile(env, {script::toAtom(env, self->_createTempDirectory())});
}

String* FileBodies::static_normalizePath(script::Env env, FileClass*, String* path, OxmObject* extra, bool restrict)
{
    const std::string base = requireText(env, path);
    if (!extra)
        return text(env, files::normalizePath(base, nullptr, restrict));
    const std::vector<std::string> parts = partsOf(env, extra);
    return text(env, files::normalizePath(base, &parts, restrict));
}

FileObject* FileBodies::static_getFile(script::Env env, FileClass*, String* path, uint32_t flags, uint32_t redline)
{
    FileObject* file = newFile(env);
    giveFileInfo(env, file, path ? std::optional<std::string>(utf8(path)) : std::nullopt, flags, redline);
    return file;
}

bool FileBodies::static_pathIsRelative(script::Env env, FileClass*, String* path)
{
    return files::pathIsRelative(requireText(env, path));
}

bool FileBodies::static_pathHasPrefix(script::Env env, FileClass*, String* path, String* prefix)
{
    return files::pathHasPrefix(requireText(env, path), requireText(env, prefix));
}

// ---- Paths and URLs ----

String* FileBodies::get_nativePath(script::Env env, FileObject* self)
{
    self->checkPathAccess();
    return text(env, self->path());
}

void FileBodies::set_nativePath(script::Env env, FileObject* self, String* value) { setNativePath(env, self, value); }

String* FileBodies::get_url(script::Env env, FileObject* self)
{
    self->checkReadAccess();
    if (self->flags() & files::FileFlags::kLocalStore)
        return folderURL(env, self, SystemFolder::AppStorage, files::FileFlags::kLocalStore, "app-storage:");
    if (self->flags() & files::FileFlags::kAppResource)
        return folderURL(env, self, SystemFolder::AppResource, files::FileFlags::kAppResource, "app:");
    std::string url = utf8(fileClass(env)->urlFromPath(text(env, self->path())));
    if (url == "file:")
        url = "file:///";
    if (files::hasLocalhostPrefix(url))
        url = "file:///" + url.substr(std::string("file://localhost/").size());
    return text(env, url);
}

void FileBodies::set_url(script::Env env, FileObject* self, String* value) { setURL(env, self, value); }

FileObject* FileBodies::resolvePath(script::Env env, FileObject* self, String* path)
{
    if (!path)
        argumentError(env, kNullPointer);
    const std::string given = utf8(path);
    if (!files::pathIsRelative(given))
        return newFile(env, {script::toAtom(env, path)});
    return resolveParts(env, self, files::splitPath(given), nullptr, false);
}

FileObject* FileBodies::resolveComponents(script::Env env, FileObject* self, OxmObject* parts, FileObject* base, bool restrict)
{
    return resolveParts(env, self, parts ? partsOf(env, parts) : std::vector<std::string>(), base, restrict);
}

String* FileBodies::getRelativePath(script::Env env, FileObject* self, FileReferenceObject* ref, bool useDotDot)
{
    std::optional<std::string> relative = relativePathBetween(env, self, ref, useDotDot);
    return relative ? text(env, *relative) : nullptr;
}

FileObject* FileBodies::get_parent(script::Env env, FileObject* self)
{
    FileObject* up = resolveParts(env, self, {".."}, nullptr, false);
    return up->path() == self->path() ? nullptr : up;
}

void FileBodies::canonicalize(script::Env env, FileObject* self)
{
    self->checkPathAccess();
    const std::string canonical = utf8(self->_getCanonicalPath());
    const std::string normalized = files::normalizePath(canonical);
    uint32_t red = self->redline();
    Flags flags = self->flags();
    if (red != 0 && !files::pathHasPrefix(normalized, files::prefixOfUnits(canonical, red))) {
        flags = files::FileFlags::kProgrammatic;
        red = 0;
    }
    (void)env;
    self->assignFile(normalized, flags, red);
}

FileObject* FileBodies::clone(script::Env env, FileObject* self)
{
    if (self->hasPath() && !self->path().empty())
        return getFile(env, self->path(), self->flags(), self->redline());
    return newFile(env);
}

void FileBodies::setFileInfo(script::Env env, FileObject* self, String* path, uint32_t flags, uint32_t redline)
{
    giveFileInfo(env, self, path ? std::optional<std::string>(utf8(path)) : std::nullopt, flags, redline);
}

// ---- Operations written over the natives ----

void FileBodies::openWithDefaultApplication(script::Env env, FileObject* self)
{
    if (self->_isInApplicationFolder())
        env.toplevel()->throwIllegalOperationError(kBadPathName);
    self->checkReadAccess();
    if (!self->get_exists())
        env.toplevel()->throwIOError(kDoesNotExist);
    self->_openWithDefaultApplication();
}

void FileBodies::cancel(script::Env, FileObject* self)
{
    self->FileReferenceObject::cancel();
    self->_cancel();
}

} // namespace qorex::scriptblocks::player
