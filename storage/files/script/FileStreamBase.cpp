/*
 * Holds what file streams share: letting go of the script object, ending in a fixed order, making
 * parent folders and raising errors. Owner and stream hold raw pointers to each other, so detach
 * has to clear both.
 */
#include "storage/files/script/FileStreamBase.h"

#include "platform/files/CTFileManager.h"
#include "platform/files/FileErrors.h"
#include "player/core/player/PlayerFacts.h"
#include "storage/files/script/FileStreamNatives.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ErrorIds.h"

namespace coreplayer {

FileStreamBase::FileStreamBase(CorePlayer* player, qorex::OxmCore* core, qorex::FileStreamObject* owner, uint32_t mode)
    : ASyncObject(asyncOwnerOf(player)), m_core(core), m_owner(owner), m_mode(mode)
{
}

FileStreamBase::~FileStreamBase() { detach(); }

void FileStreamBase::detach()
{
    if (!m_owner)
        return;
    // The owner may have dropped this stream already, as endStream does; its pointer is then left
    // alone.
    if (m_owner->stream() == this)
        m_owner->streamDetached();
    m_owner = nullptr;
}

void FileStreamBase::detachCloseAndFinish()
{
    // Detached first, so closing finds no owner to report to; released last, as the manager may
    // delete the stream afterwards.
    detach();
    if (!m_closed)
        closeQuietly();
    setFinished();
    ended();
    cancelAndRelease();
}

bool FileStreamBase::makeParentFolders(const platform::CTFileManager& files, const std::string& path, int32_t& error)
{
    size_t slash = path.rfind('/');
    // "/a/b.txt" gives "/a"; "/b.txt" and a bare "b.txt" both give "/".
    std::string parent = slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
    if (files.createFolders(parent))
        return true;
    error = files.getLastError() ? files.getLastError() : platform::kFileIOError;
    return false;
}

void FileStreamBase::throwIOError(int32_t id) const
{
    qorex::CoreErrors::of(m_core).throwErrorV(qorex::BuiltinClassId::IOError, id);
}

void FileStreamBase::throwIllegalOperation() const
{
    qorex::CoreErrors::of(m_core).throwErrorV(qorex::BuiltinClassId::IllegalOperationError, qorex::kIllegalOperation);
}

} // namespace coreplayer
