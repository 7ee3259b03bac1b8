/*
 * Carries out a File's delete, copy, move or listing as a background task and reports the outcome
 * to the script object as one event. run works on plain strings and leaves its result in m_error
 * and m_names; complete then detaches the task and has completeWith build the event. A task
 * detached beforehand reports nothing.
 */
#include "storage/files/script/FileTasks.h"

#include "gc/roots/GCRoot.h"
#include "platform/files/CTFileManager.h"
#include "platform/files/FileErrors.h"
#include "platform/files/DirectoryIterator.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "storage/files/script/FileNatives.h"
#include "storage/files/script/FilePaths.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"

#include <vector>
#include <cstdio>

namespace coreplayer {

using namespace qorex;

// The root covers the m_target member itself, keeping the script object reachable until detach
// releases it.
ScriptTargetTask::ScriptTargetTask(EventDispatcherObject* target)
    : m_target(target), m_root(std::make_unique<KKgc::GCRoot>(target->core()->gc(), &m_target, sizeof m_target))
{
}

ScriptTargetTask::~ScriptTargetTask() = default;

void ScriptTargetTask::detach()
{
    // The exchange lets only the first call through; a later one returns before it could use the
    // cleared target.
    if (m_detached.exchange(true, std::memory_order_acq_rel))
        return;
    // Runs while m_target is still set and rooted, as the hook needs the object.
    onDetach(m_target);
    m_target = nullptr;
    m_root.reset();
}

void ScriptTargetTask::complete(CorePlayer&)
{
    if (detached())
        return;
    EventDispatcherObject* target = m_target;
    // The object stays reachable from the stack while the events run.
    KKgc::GCRoot keep(target->core()->gc(), &target, sizeof target);
    // Detaching clears m_target, hence the local copy above. It comes before the event so that the
    // File has let go of this task when listeners run.
    detach();
    completeWith(target);
}

FileTask::FileTask(FileObject* file, Kind kind, std::string path, std::string destination, bool overwrite)
    : ScriptTargetTask(file), m_kind(kind), m_path(std::move(path)), m_destination(std::move(destination)), m_overwrite(overwrite)
{
}

FileTask::~FileTask()
{
    // Must happen in this destructor: once the base destructor runs, the virtual onDetach no
    // longer reaches FileTask.
    if (!detached())
        detach();
}

void FileTask::onDetach(EventDispatcherObject* target)
{
    auto* file = static_cast<FileObject*>(target);
    // A File that has since taken another task keeps it.
    if (file->pendingTask() == this)
        file->taskDetached();
}

void FileTask::run(BackgroundWorkContext& context)
{
    if (detached())
        return;
    platform::CTFileManager& layer = context.fileManager();
    // Cleared so that an id read after the switch does not stem from earlier work on this layer.
    layer.setLastError(0);
    bool ok = false;
    switch (m_kind) {
    case Kind::DeleteFile:
        ok = layer.deleteFile(m_path);
        break;
    case Kind::DeleteDirectory:
        ok = layer.deleteFolder(m_path);
        break;
    case Kind::DeleteTree:
    case Kind::Trash:
        ok = layer.deleteTree(m_path);
        break;
    case Kind::Copy:
    case Kind::Move:
        // Catches, for instance, copying "/a" to "/a/b". Returning at once keeps this error from
        // being replaced by the general one after the switch.
        if (files::isPathSelfOrAncestor(layer, m_path, m_destination)) {
            m_error = files::kCopyOntoItself;
            return;
        }
        ok = m_kind == Kind::Copy ? layer.copy(m_path, m_destination, m_overwrite)
                                  : layer.move(m_path, m_destination, m_overwrite);
        break;
    case Kind::Listing: {
        layer.setLastError(0);
        // A missing path has to be caught here, because openDirectory also gives no iterator for
        // an empty folder.
        if (!layer.exists(m_path)) {
            m_error = platform::kFileDoesNotExist;
            return;
        }
        platform::DirectoryEntry entry;
        std::unique_ptr<platform::CTDirectoryIterator> it = layer.openDirectory(m_path, entry);
        if (it) {
            // openDirectory has already filled in the first entry, so it is stored before next is
            // asked for another.
            do
                m_names.push_back(entry.name);
            while (it->next(entry));
        }
        // An empty folder gives no iterator and records nothing; an existing
        // file lists as empty, as only existence is checked here.
        ok = it || layer.getLastError() == 0 || layer.getLastError() == platform::kNotADirectory;
        break;
    }
    }
    // A failure without an id still gets a nonzero one, since completeWith tells failure from
    // success by m_error alone.
    if (!ok)
        m_error = layer.getLastError() ? layer.getLastError() : platform::kFileIOError;
}

void FileTask::completeWith(EventDispatcherObject* target)
{
    auto* file = static_cast<FileObject*>(target);
    CoreStrings& strings = CoreStrings::of(file->core());
    if (m_error) {
        dispatchIOErrorEvent(file, strings.internConstantString("ioError"), false, false, m_error, nullptr);
        return;
    }
    if (m_kind != Kind::Listing) {
        dispatchSimpleEvent(file, strings.internConstantString("complete"), false, false);
        return;
    }
    // The entries get no flags and no root, as a File made anew has.
    OxmObject* list = file->playerToplevel()->newArray(nullptr, 0);
    // Creating the entries allocates, so the list is rooted until it has been handed to the event.
    KKgc::GCRoot keep(file->core()->gc(), &list, sizeof list);
    for (const std::string& name : m_names) {
        // Avoids a doubled slash: "/a" and "b" give "/a/b", while "/" and "b" give "/b".
        std::string path = m_path.empty() || m_path.back() != '/' ? m_path + "/" + name : m_path + name;
        FileObject* entry = file->newFile(path, 0, 0);
        // Writing at the current length appends, so the entries keep the order in which run found
        // them.
        list->setUintProperty(list->getLengthProperty(), entry->atom());
    }
    dispatchFileListEvent(file, strings.internConstantString("directoryListing"), false, false, list);
}

} // namespace coreplayer
