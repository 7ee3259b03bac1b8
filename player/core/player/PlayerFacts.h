#pragma once
// The player as code outside the player core reads it: the facts it asks
// (the content version, the clock, the closing, reset and abort state, root
// or child) and the parts of the player it reaches (globals, security,
// requests, ...). Each function answers what the CorePlayer member of the
// same name does; a part's own header comes with the part's use.
//
// A file that needs only these includes this header, not CorePlayer.h, so
// that it stays off the player object's definition: a change to the
// player's state then rebuilds the player core and the files that use the
// object itself, not every script class that asks for a version. The
// small records the display code reads field by field (the display tree's
// state, the focus and stage state, the clock) come with this header.

#include "player/core/clock/PlayerClock.h"
#include "player/core/input/PlayerFocusState.h"
#include "player/core/legacy/LegacyObjectFwd.h"
#include "player/core/player/DisplayTreeState.h"

#include <cstdarg>
#include <cstdint>
#include <string_view>

namespace KKgc { class GC; }
namespace legacy { class ScriptHeap; }
namespace media { class SoundChannelHost; }
namespace storage { class SharedObjectList; }

namespace coreplayer {

class ASyncOwner;
class BackgroundWorkSlot;
class CorePlayer;
class CTGlobals;
class DisplayList;
class FileDialogAnswers;
class IntervalMgr;
class MicrophoneInstanceManager;
class PlatformDragManager;
class PlayerEventListener;
class PlayerOxmCore;
class PlayerRequests;
class PlayerSecurity;
class PointerInputHandler;
class ScriptTime;
class SecurityContext;
class TextFields;
class UrlResolution;
struct PlayerInputState;
struct RootMovie;

// ---- Facts ----
int contentVersionOf(const CorePlayer& player);
// The highest content version the application's descriptor allows.
int applicationContentVersionOf(const CorePlayer& player);
// The version of the root movie's header (RootMovie::kDefaultVersion before one is known).
int rootMovieVersionOf(const CorePlayer& player);
bool isRootPlayer(const CorePlayer& player);
// The root player of a child player's chain (the player itself for a root).
CorePlayer* rootPlayerOf(const CorePlayer& player);
bool isPlayerClosing(const CorePlayer& player);
bool isContentAborted(const CorePlayer& player);
// Inside CorePlayer::resetPlayer (torn down for a reload or quit).
bool isPlayerResetting(const CorePlayer& player);
// Marks the player's content aborted (CorePlayer::setContentAborted).
void abortContent(CorePlayer& player);
// The player clock, in 64-bit milliseconds.
int64_t playerNowMs(const CorePlayer& player);
// The root movie's URL names the vendor's own host (CorePlayer::isRootFromVendorHost).
bool isRootFromVendorHost(const CorePlayer& player);
// The lowest address of the stack of the thread that made the player (0: unknown).
uintptr_t stackLimitOf(const CorePlayer& player);
// May content of this player use shared objects of third-party origins
// (CorePlayer::allowThirdPartyLSOAccess).
bool allowsThirdPartyStorage(CorePlayer& player);

// Set once the root movie's first frame ran (CorePlayer::setMovieStarted).
void setMovieStarted(CorePlayer& player, bool started);
// Asks for the stage to be rendered as soon as the event being handled is done.
void requestUpdateAfterEvent(CorePlayer& player);

// ---- Parts ----
// The player's collector (null: none).
KKgc::GC* gcOf(const CorePlayer& player);
CTGlobals& globalsOf(const CorePlayer& player);
const PlayerClock& clockOf(const CorePlayer& player);
PlayerSecurity& securityOf(CorePlayer& player);
PlayerRequests& requestsOf(CorePlayer& player);
DisplayTreeState& displayTreeOf(CorePlayer& player);
// The root display list (DisplayTreeState::rootList); null before the root
// movie's list exists.
DisplayList* rootDisplayListOf(CorePlayer& player);
// The text fields of the player's edit-text nodes; null: none.
TextFields* textFieldsOf(CorePlayer& player);
const PlayerInputState& inputOf(const CorePlayer& player);
PlayerInputState& inputOf(CorePlayer& player);
// Keyboard focus, the key being handled, and the stage's full-screen and resize state.
PlayerFocusState& focusStateOf(CorePlayer& player);
PlayerStageState& stageStateOf(CorePlayer& player);
legacy::ScriptHeap& legacyHeapOf(CorePlayer& player);
// The root movie's legacy variables (null before they exist).
LegacyObject* rootVariablesOf(const CorePlayer& player);
PlayerOxmCore* oxmCoreOf(const CorePlayer& player);
// The root movie's record (its frame rate, URL, version and size).
const RootMovie& rootMovieRecordOf(const CorePlayer& player);
RootMovie& rootMovieRecordOf(CorePlayer& player);
storage::SharedObjectList& sharedObjectsOf(CorePlayer& player);
BackgroundWorkSlot& backgroundWorkOf(CorePlayer& player);
IntervalMgr* intervalsOf(const CorePlayer& player);
MicrophoneInstanceManager& microphonesOf(CorePlayer& player);
// Script time: sections, the time-out budget and the watchdog's hold.
ScriptTime& scriptTimeOf(CorePlayer& player);
// The handler of the player's pointer input (null: none installed).
PointerInputHandler* pointerInputOf(const CorePlayer& player);
// The player's drag manager, made on first use; null for a closing or aborted player.
PlatformDragManager* dragManagerOf(CorePlayer& player);
// Who answers the player's file dialogs; null: every dialog is cancelled.
FileDialogAnswers* fileDialogAnswersOf(const CorePlayer& player);
// The player as the owner of its asynchronous objects (null for null).
ASyncOwner* asyncOwnerOf(CorePlayer* player);

// ---- Registration ----
// Listeners of the player's ticks and platform events; not owned.
void addEventListener(CorePlayer& player, PlayerEventListener* listener);
void removeEventListener(CorePlayer& player, PlayerEventListener* listener);

// ---- The platform's operations ----
// The player the platform serves (operation 64).
CorePlayer* platformPlayerOf(CorePlayer& player);
// 1 finger, 2 stylus, 0 none (operation 79).
int touchscreenTypeOf(CorePlayer& player);
// May a bitmap of this size be made for the content's version (operation 119).
bool isBitmapSizeValidFor(CorePlayer& player, int64_t width, int64_t height);

// ---- Sound ----
// The player as the mixer's host of its channels (its decoders, flags and transform).
media::SoundChannelHost& soundHostOf(CorePlayer& player);
// SoundMixer.bufferTime, in whole seconds.
int32_t soundBufferTimeOf(const CorePlayer& player);
void setSoundBufferTime(CorePlayer& player, int32_t seconds);

// ---- URLs ----
// CorePlayer::resolveURL (the platform's operation 97).
void resolveURLOf(CorePlayer& player, UrlResolution& out, std::string_view url, SecurityContext* context);
// CorePlayer::debuggerNotifyURL.
void notifyDebuggerOfURL(CorePlayer& player, std::string_view url, std::string_view contextURL, int messageId);
// CorePlayer::reportPlayerMessage: kinds 0 ok, 2 warning, 3 error; 'index' a
// console message whose text takes the arguments.
void reportPlayerMessage(CorePlayer& player, int kind, int index, bool toLog, ...);

} // namespace coreplayer
