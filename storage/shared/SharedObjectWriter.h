#pragma once
// Where shared-object files are written: on the flushing thread (the
// default), or, once a host asks for it, on one writer thread of the
// process, so that a flush costs its frame only the image it builds.
//
// The writer thread keeps every file's crash-safe write (temporary file,
// sync, rename, folder sync: SharedObjectFile.h) and its order: the writes
// of one target land in the order they were queued, and a write queued
// while an older one for the same target still waits replaces it (only the
// newest image of a file matters). Whatever reads or deletes shared-object
// files first waits for the writes queued before (waitForWrites), so the
// files a run reads back are the ones it last flushed; the process waits
// for the queue before it ends.
//
// A write the thread could not make is remembered for its target: the next
// flush of that object asks (takeFailure), writes on its own thread and
// reports the result, as a failed write reports it.

#include "storage/shared/SharedObjectFile.h"

#include <string>

namespace storage {

namespace sharedobjectwriter {

// On (true) from here on, writes go to the writer thread; off, the queued
// ones are waited for and writes run on the flushing thread again.
void setBackgroundWrites(bool on);

// Writes 'image' (not empty) over 'target' as writeSharedObjectFile does:
// on this thread when background writes are off (its result), else queued
// (true).
bool write(const std::string& target, const Bytes& image);

// Returns once every write queued before the call has landed or failed.
void waitForWrites();

// Whether a queued write to 'target' failed since the last call for it.
bool takeFailure(const std::string& target);

} // namespace sharedobjectwriter

} // namespace storage
