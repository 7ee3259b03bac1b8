#include "player/core/player/PlayerFacts.h"

#include "player/core/player/CorePlayer.h"

namespace coreplayer {

int contentVersionOf(const CorePlayer& player) { return player.contentVersion(); }
int applicationContentVersionOf(const CorePlayer& player) { return player.applicationContentVersion(); }
int rootMovieVersionOf(const CorePlayer& player) { return player.rootMovie().version; }
bool isRootPlayer(const CorePlayer& player) { return player.isRootPlayer(); }
CorePlayer* rootPlayerOf(const CorePlayer& player) { return player.rootPlayer(); }
bool isPlayerClosing(const CorePlayer& player) { return player.isClosing(); }
bool isContentAborted(const CorePlayer& player) { return player.contentAborted(); }
bool isPlayerResetting(const CorePlayer& player) { return player.isResetting(); }
void abortContent(CorePlayer& player) { player.setContentAborted(); }
int64_t playerNowMs(const CorePlayer& player) { return player.clock().nowMs(); }
bool isRootFromVendorHost(const CorePlayer& player) { return player.isRootFromVendorHost(); }
uintptr_t stackLimitOf(const CorePlayer& player) { return player.stackLimit(); }
void setMovieStarted(CorePlayer& player, bool started) { player.setMovieStarted(started); }
void requestUpdateAfterEvent(CorePlayer& player) { player.requestUpdateAfterEvent(); }
bool allowsThirdPartyStorage(CorePlayer& player) { return player.allowThirdPartyLSOAccess(); }

KKgc::GC* gcOf(const CorePlayer& player) { return player.gc(); }
CTGlobals& globalsOf(const CorePlayer& player) { return player.globals(); }
const PlayerClock& clockOf(const CorePlayer& player) { return player.clock(); }
PlayerSecurity& securityOf(CorePlayer& player) { return player.security(); }
PlayerRequests& requestsOf(CorePlayer& player) { return player.requests(); }
DisplayTreeState& displayTreeOf(CorePlayer& player) { return player.displayTree(); }
DisplayList* rootDisplayListOf(CorePlayer& player) { return player.displayTree().rootList; }
TextFields* textFieldsOf(CorePlayer& player) { return player.displayTree().textFields; }
const PlayerInputState& inputOf(const CorePlayer& player) { return player.input(); }
PlayerInputState& inputOf(CorePlayer& player) { return player.input(); }
PlayerFocusState& focusStateOf(CorePlayer& player) { return player.focusState(); }
PlayerStageState& stageStateOf(CorePlayer& player) { return player.stageState(); }
legacy::ScriptHeap& legacyHeapOf(CorePlayer& player) { return player.legacyHeap(); }
LegacyObject* rootVariablesOf(const CorePlayer& player) { return player.rootVariables(); }
PlayerOxmCore* oxmCoreOf(const CorePlayer& player) { return player.oxmCore(); }
const RootMovie& rootMovieRecordOf(const CorePlayer& player) { return player.rootMovie(); }
RootMovie& rootMovieRecordOf(CorePlayer& player) { return player.rootMovie(); }
ScriptTime& scriptTimeOf(CorePlayer& player) { return player.scriptTime(); }
PointerInputHandler* pointerInputOf(const CorePlayer& player) { return player.pointerInput(); }
PlatformDragManager* dragManagerOf(CorePlayer& player) { return player.dragManager(); }
storage::SharedObjectList& sharedObjectsOf(CorePlayer& player) { return player.sharedObjects(); }
BackgroundWorkSlot& backgroundWorkOf(CorePlayer& player) { return player.backgroundWork(); }
IntervalMgr* intervalsOf(const CorePlayer& player) { return player.intervals(); }
MicrophoneInstanceManager& microphonesOf(CorePlayer& player) { return player.microphones(); }
FileDialogAnswers* fileDialogAnswersOf(const CorePlayer& player) { return player.fileDialogAnswers(); }
ASyncOwner* asyncOwnerOf(CorePlayer* player) { return player; }

void addEventListener(CorePlayer& player, PlayerEventListener* listener) { player.addEventListener(listener); }
void removeEventListener(CorePlayer& player, PlayerEventListener* listener) { player.removeEventListener(listener); }

CorePlayer* platformPlayerOf(CorePlayer& player) { return player.platformPlayer(); }
int touchscreenTypeOf(CorePlayer& player) { return player.touchscreenType(); }
bool isBitmapSizeValidFor(CorePlayer& player, int64_t width, int64_t height) { return player.isBitmapSizeValid(width, height); }

media::SoundChannelHost& soundHostOf(CorePlayer& player) { return player; }
int32_t soundBufferTimeOf(const CorePlayer& player) { return player.soundBufferTime(); }
void setSoundBufferTime(CorePlayer& player, int32_t seconds) { player.setSoundBufferTime(seconds); }

void resolveURLOf(CorePlayer& player, UrlResolution& out, std::string_view url, SecurityContext* context)
{
    player.resolveURL(out, url, context);
}

void notifyDebuggerOfURL(CorePlayer& player, std::string_view url, std::string_view contextURL, int messageId)
{
    player.debuggerNotifyURL(url, contextURL, messageId);
}

void reportPlayerMessage(CorePlayer& player, int kind, int index, bool toLog, ...)
{
    va_list arguments;
    va_start(arguments, toLog);
    player.reportPlayerMessageV(kind, index, toLog, arguments);
    va_end(arguments);
}

} // namespace coreplayer
