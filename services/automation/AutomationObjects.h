#pragma once
// The natives of the action generator and the stage capture. Nothing on
// this system replays actions or captures the stage: every operation does
// nothing, every query answers empty and the setters keep nothing.

#include "player/events/dispatcher/EventDispatcherObject.h"
#include "vm/core/objects/OxmObject.h"

namespace coreplayer { class BitmapDataObject; }

namespace qorex {

class String;

class ActionGeneratorObject final : public OxmObject {
public:
    using OxmObject::OxmObject;

    // ---- Natives ----
    void generateActions(OxmObject*) { }
};

class StageCaptureObject final : public coreplayer::EventDispatcherObject {
public:
    using coreplayer::EventDispatcherObject::EventDispatcherObject;

    // ---- Natives ----
    void capture(String*) { }
    void cancel() { }
    coreplayer::BitmapDataObject* captureBitmapData() { return nullptr; }
    String* get_fileNameBase() { return nullptr; }
    void set_fileNameBase(String*) { }
    OxmObject* get_clipRect() { return nullptr; }
    void set_clipRect(OxmObject*) { }
    String* get_captureSource() { return nullptr; }
    void set_captureSource(String*) { }
    double get_capturePTS() { return 0; }
    void set_capturePTS(double) { }
};

} // namespace qorex
