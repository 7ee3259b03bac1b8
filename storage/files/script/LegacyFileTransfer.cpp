/*
 * Turns what happens to one file reference into calls of listener methods on its script object,
 * and keeps the file's path, name and access flags. Reports arrive through the record's interface
 * and reach the script through callListener, with the object itself as first argument. They share
 * m_object: once objectGone has cleared it, each report returns without calling anything.
 */
#include "storage/files/script/LegacyFileTransfer.h"

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "player/core/player/PlayerFacts.h"
#include "storage/files/script/FilePaths.h"
#include "storage/files/script/FileReferenceManager.h"

#include <array>

namespace coreplayer {

using legacy::ScriptAtom;

LegacyFileTransfer::~LegacyFileTransfer() = default;

void LegacyFileTransfer::objectGone()
{
    // Looks up the manager without creating one, since a manager made here would have no record to
    // forget.
    if (FileReferenceManager* manager = FileReferenceManager::existing(m_player))
        manager->forget(this);
    m_object = nullptr;
}

std::optional<std::string> LegacyFileTransfer::extension() const
{
    // The last dot decides: "archive.tar.gz" gives "gz", and "notes." gives an empty text, which
    // is not the same as the nullopt for a name without a dot.
    const size_t dot = m_name.rfind('.');
    if (dot == std::string::npos)
        return std::nullopt;
    return m_name.substr(dot + 1);
}

void LegacyFileTransfer::assignFile(const std::optional<std::string>& path, uint32_t flags, uint32_t)
{
    m_path = path;
    m_name = path ? files::nameOfPath(*path) : std::string();
    // The order of the tests matters: kSelected comes before kAlways, so a file carrying both gets
    // 3, not 4.
    if (!path)
        m_accessFlags = 0;
    else if (flags & files::FileFlags::kSelected)
        m_accessFlags = kContentsReadable;
    else if (flags & files::FileFlags::kAlways)
        m_accessFlags = kWriteTarget;
    else
        m_accessFlags = kReadable;
}

void LegacyFileTransfer::assignChosenFile(const std::string& path)
{
    assignFile(path, files::FileFlags::kUpload | files::FileFlags::kSelected, 0);
}

void LegacyFileTransfer::call(const char* method)
{
    if (m_object)
        legacy::callListener(m_object, method, std::array { ScriptAtom::object(m_object) });
}

void LegacyFileTransfer::reportSelect() { call("onSelect"); }
void LegacyFileTransfer::reportCancel() { call("onCancel"); }
void LegacyFileTransfer::reportOpen() { call("onOpen"); }
void LegacyFileTransfer::reportComplete() { call("onComplete"); }
void LegacyFileTransfer::reportIOError(const std::string&) { call("onIOError"); }

void LegacyFileTransfer::reportProgress(uint64_t done, uint64_t total)
{
    if (!m_object)
        return;
    legacy::ScriptHeap& heap = m_object->heap();
    // Argument lists live on the stack, where the collector sees their
    // number blocks while the listener runs (nothing else holds them).
    const std::array args = { ScriptAtom::object(m_object), heap.number(double(done)), heap.number(double(total)) };
    legacy::callListener(m_object, "onProgress", args);
}

void LegacyFileTransfer::reportSecurityError()
{
    if (!m_object)
        return;
    const std::array args = { ScriptAtom::object(m_object), m_object->heap().string("securitySandboxError") };
    legacy::callListener(m_object, "onSecurityError", args);
}

void LegacyFileTransfer::reportRefused(bool, const std::string&, const std::string&) { reportSecurityError(); }

void LegacyFileTransfer::reportUploadEnd(const UploadEnd& end)
{
    if (!m_object)
        return;
    legacy::ScriptHeap& heap = m_object->heap();
    if (end.succeeded()) {
        call("onComplete");
        // The onComplete listener runs script, which may lead to objectGone, so m_object is tested
        // again before the second call.
        if (!end.body.empty() && m_object) {
            const std::array args = { ScriptAtom::object(m_object), heap.string(end.body) };
            legacy::callListener(m_object, "onUploadCompleteData", args);
        }
        return;
    }
    // Tested only after the success branch: a cancelled upload that still succeeds is reported,
    // while its failure stays silent.
    if (m_cancelled)
        return;
    // A status of 0 or less goes out as onIOError; 404, for example, passes on to onHTTPError with
    // 404 as its second argument.
    if (end.status <= 0) {
        call("onIOError");
        return;
    }
    const std::array args = { ScriptAtom::object(m_object), heap.number(end.status) };
    legacy::callListener(m_object, "onHTTPError", args);
}

} // namespace coreplayer
