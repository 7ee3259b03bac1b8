#pragma once
// The native halves of the input events: the local position of pointer-like
// events (NaN until set), converted to stage coordinates against the
// event's target; MouseEventObject adds the movement of a locked mouse,
// TouchEventObject the touch samples and tool buttons, GestureEventObject
// the tap position of a press-and-tap gesture, KeyboardEventObject the
// character code and four modifier keys.

#include "player/events/event/EventObject.h"
#include "vm/core/objects/NativeFields.h"

#include <cstdint>
#include <memory>

namespace qorex {
class ByteArrayObject;
}

namespace coreplayer {

class PointerEventObject : public EventObject {
public:
    using EventObject::EventObject;

    QX_NATIVE_FIELDS;

    double localX() const { return m_localX; }
    double localY() const { return m_localY; }
    void setLocal(double x, double y)
    {
        m_localX = x;
        m_localY = y;
    }
    double getStageX() { return stageCoordinate(m_localX, m_localY, true); }
    double getStageY() { return stageCoordinate(m_localX, m_localY, false); }
    void updateAfterEvent();

protected:
    // The point (x, y) in whole twips mapped from the target's display node
    // to the stage, in pixels: its x or its y. 0 when the target is no
    // display object with a node.
    double stageCoordinate(double x, double y, bool wantX) const;

private:
    double m_localX = __builtin_nan("");
    double m_localY = __builtin_nan("");
};

class MouseEventObject final : public PointerEventObject {
public:
    using PointerEventObject::PointerEventObject;

    QX_NATIVE_FIELDS;

    void setMovement(double x, double y)
    {
        m_movementX = x;
        m_movementY = y;
    }

private:
    double m_movementX = 0;
    double m_movementY = 0;
};

class GestureEventObject final : public PointerEventObject {
public:
    using PointerEventObject::PointerEventObject;

    QX_NATIVE_FIELDS;

    double getTapStageX() { return stageCoordinate(m_tapLocalX, m_tapLocalY, true); }
    double getTapStageY() { return stageCoordinate(m_tapLocalX, m_tapLocalY, false); }

private:
    double m_tapLocalX = 0;
    double m_tapLocalY = 0;
};

// Samples are triples of 32-bit floats: x, y and pressure. Those the input
// path attaches are in view twips until first read; those set from a byte
// array are taken as they are.
class TouchEventObject final : public PointerEventObject {
public:
    using PointerEventObject::PointerEventObject;
    ~TouchEventObject() override;

    // TypeError 2007 naming "bytes" for a null array. Clears it unless
    // 'append', then writes every stored word as an unsigned int; answers
    // the number of samples.
    // The arrays arrive coerced to ByteArray.
    uint32_t getSamples(qorex::OxmObject* bytes, bool append);
    uint32_t privateGetSamples(qorex::OxmObject* bytes) { return getSamples(bytes, false); }
    // TypeError 2007 naming "bytes" for a null array. Replaces the store
    // with the array's length / 4 ints, read from its start.
    void setSamples(qorex::OxmObject* bytes);
    // Bit 'index' of the one-byte tool-button state.
    bool isToolButtonDown(int32_t index) { return index >= 0 && index < 8 && (m_buttonsDown >> index & 1); }

    // The touch dispatch hands over a sample's words (taking ownership)
    // and its tool buttons; the words are converted at the first read.
    void setNativeSamples(std::unique_ptr<uint32_t[]> words, uint32_t count);
    void setButtonsDown(uint8_t buttons) { m_buttonsDown = buttons; }
    uint32_t sampleWordCount() const { return m_wordCount; }

private:
    void convertSamples();

    std::unique_ptr<uint32_t[]> m_words;
    uint32_t m_wordCount = 0;
    bool m_needsConversion = false;
    uint8_t m_buttonsDown = 0;
};

class KeyboardEventObject final : public EventObject {
public:
    using EventObject::EventObject;

    QX_NATIVE_FIELDS;

    void updateAfterEvent();

private:
    uint32_t m_charCode = 0;
    bool m_ctrlKey = false;
    bool m_altKey = false;
    bool m_shiftKey = false;
    bool m_commandKey = false;
};

} // namespace coreplayer
