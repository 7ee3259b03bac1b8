#pragma once
// How the View and the platform's input code drive text input of an
// interactive object: typed text becomes "textInput", and a composition
// (its updates, the commit, the geometry and selection queries) goes to the
// script input-method client of the object's View, reached by member name.
// The player's focused text field (CorePlayer::focusedTextObject of a
// player with a frame session; else the text focus object of the
// receiver's display list) takes every operation itself (its
// TextInputClient), with or without a receiver: a movie that runs no
// script code has no receiver but its fields. Every call into the client runs in an exception frame: a client error is
// dropped and the operation answers false (-1 indexes in its outs) or does
// nothing further. Without a node, display list or View every operation
// answers false or does nothing. Main thread only.

#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qorex {
class OxmObject;
}

namespace coreplayer {

class CorePlayer;
class InteractiveObject;
class TextInputClient;
class View;

class ImeBridge {
public:
    // The player is the receiver's.
    explicit ImeBridge(InteractiveObject* receiver);
    // 'receiver' may be null: then only a focused field of the player answers.
    ImeBridge(CorePlayer* player, InteractiveObject* receiver) : m_player(player), m_receiver(receiver) { }

    // "textInput" (bubbling, cancelable) at the receiver; false, and
    // nothing dispatched, while another such dispatch runs.
    bool dispatchTextInput(std::u16string_view text);
    // updateComposition with the View's clauses as CompositionAttributeRanges
    // (null without clauses); the text becomes the View's composition. A
    // View without a client asks for one with "imeStartComposition"; still
    // none: the View's input method is turned off. Nothing when the
    // platform composes by itself.
    void updateComposition(std::u16string_view text, int32_t start, int32_t end);
    // confirmComposition, then "textInput" with the text (not nested in
    // another confirm's); the View forgets its client and composition text
    // afterwards.
    void confirmComposition(std::u16string_view text, bool preserveSelection);
    // getTextBounds as whole numbers; false for null.
    bool getTextBounds(int32_t start, int32_t end, render::SRECT& out);
    // The composition's indexes; true for 0 <= start < end. Untouched
    // without a client; -1 each when the client throws.
    bool getCompositionRange(int32_t& start, int32_t& end);
    // True unless verticalTextLayout reads exactly false; false on error.
    bool isVerticalLayout();
    // The selection's indexes in order, -1 each unless read; 'hasClient'
    // when a client answered. Asks for a client as updateComposition does.
    bool getSelectionRange(int32_t& start, int32_t& end, bool& hasClient);
    void selectRange(int32_t start, int32_t end);
    // getTextInRange; false for null, empty or an error, and then the View
    // forgets its client.
    bool getTextInRange(int32_t start, int32_t end, std::u16string& out);
    // Whether a listener on the receiver's path hears "imeStartComposition".
    bool wantsStartComposition();

    // "imeStartComposition" (not bubbling, not cancelable) at the receiver
    // with the View's input method suspended; the client a listener stored
    // in the event becomes the View's, and a composition that a focus
    // change ends is confirmed by the object losing the focus. True when the default was
    // prevented; false, and nothing dispatched, when nested.
    static bool dispatchStartComposition(InteractiveObject* receiver, View& view);

private:
    // The text input of the player's focused text field; none when no text
    // field has the focus (the script client then answers).
    TextInputClient* fieldClient() const;
    View* view() const;
    // The View when it has a client; null otherwise.
    View* clientView() const;
    // The View of a receiver whose platform leaves composing to content,
    // with a client (asked for once); null otherwise.
    View* composingView(bool& platformComposes);

    CorePlayer* m_player;
    InteractiveObject* m_receiver;
};

} // namespace coreplayer
