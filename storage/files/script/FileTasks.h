#pragma once
// Work of a script object on the player's background worker: the object is
// a collector root while the task lives (made, detached and destroyed on
// the main thread), so its completion still finds it; a detached task
// completes without touching it. The worker only reads whether the task
// was detached before it starts, and never the object.
//
// FileTask is the asynchronous form of one File operation: it copies the
// paths when it starts, runs the operation with the worker's own file
// manager and keeps the layer's error id; its completion dispatches
// "ioError", "directoryListing" or "complete" on the File.

#include "player/core/player/BackgroundWorkManager.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace KKgc { class GCRoot; }

namespace coreplayer {

class EventDispatcherObject;
class FileObject;

class ScriptTargetTask : public BackgroundWorkItem {
public:
    explicit ScriptTargetTask(EventDispatcherObject* target);
    ~ScriptTargetTask() override;

    // Main thread: completion finds the object no more.
    void detach();
    bool detached() const { return m_detached.load(std::memory_order_acquire); }

    void complete(CorePlayer& player) final;
    // Main thread, while not detached; the task detaches itself first.
    virtual void completeWith(EventDispatcherObject* target) = 0;
    // Called as the task detaches (the File forgets it).
    virtual void onDetach(EventDispatcherObject*) { }

private:
    EventDispatcherObject* m_target;
    std::unique_ptr<KKgc::GCRoot> m_root;
    std::atomic<bool> m_detached { false };
};

class FileTask final : public ScriptTargetTask {
public:
    enum class Kind : uint8_t { DeleteFile, DeleteDirectory, DeleteTree, Copy, Move, Trash, Listing };

    FileTask(FileObject* file, Kind kind, std::string path, std::string destination = {}, bool overwrite = false);
    // A task dropped unfinished (the player closing) leaves its File first.
    ~FileTask() override;

    void run(BackgroundWorkContext& context) override;
    void completeWith(EventDispatcherObject* target) override;
    void onDetach(EventDispatcherObject* target) override;

    int32_t error() const { return m_error; }

private:
    Kind m_kind;
    std::string m_path;
    std::string m_destination;
    bool m_overwrite;
    // Written by run, read by the completion after the message queue's hand-over.
    int32_t m_error = 0;
    std::vector<std::string> m_names;
};

} // namespace coreplayer
