// FileReference's natives, FileReferenceList and FileFilter, and the access
// checks and privileges of file references.

#include "storage/files/script/FileReferenceNatives.h"

#include "gc/roots/GCRoot.h"
#include "platform/files/CTFileManager.h"
#include "platform/files/FileErrors.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/events/helpers/EventHelpers.h"
#include "storage/files/script/FilePaths.h"
#include "storage/files/script/FileReferenceManager.h"
#include "storage/files/script/FileReferenceSettings.h"
#include "storage/files/script/FileTasks.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/core/config/GlobalsSettings.h"
#include "player/core/url/UrlResolution.h"
#include "player/vm/oxmcore/AppServices.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/vm/caller/CallerContext.h"
#include "net/script/requests/URLRequestNatives.h"
#include "net/script/requests/URLRequestOperations.h"
#include "scriptblocks/player/ids/FileFilterIds.h"
#include "scriptblocks/player/ids/FileReferenceIds.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <strings.h>
#include <vector>

namespace coreplayer {

using namespace qorex;
namespace classes = qorex::scriptblocks::player::classes;
using files::FileFlags::kLocalStore;
using files::FileFlags::kTemp;
using files::FileFlags::kAppResource;

namespace {

// Implements the script side of file references: natives validate a call, then hand transfers and
// dialogs to FileReferenceManager, which answers through the report methods that dispatch events.
// startBrowse serves both a single reference and a list, and beginUpload serves both kinds of
// upload. In content of version 10 and later a reference takes an operation before its transfer
// starts; OperationScope gives it back unless the manager accepts the work. Path, flags and name
// come from assignFile, and the access checks read those flags to decide which privilege the
// calling code must hold. Script objects the manager keeps are rooted through hold().
constexpr int32_t kInvalidCall = 2037;
constexpr int32_t kFileIOError = 2038;
constexpr int32_t kLoadRefused = 2048;
constexpr int32_t kUploadRefused = 2049;
constexpr int32_t kNotHttpURL = 2039;
constexpr int32_t kDialogOpen = 2041;
constexpr int32_t kInvalidParam = 2004;
constexpr int32_t kEmptyArgument = 2085;
constexpr int32_t kByteArrayData = 2127;
constexpr int32_t kBadFilter = 2097;
constexpr int32_t kSettingsRefuse = 2086;
constexpr int32_t kBadFileName = 2087;
constexpr int32_t kOperationRunning = 2174;
// This is 2^53 - 1, the largest integer up to which a double represents each whole number exactly.
// get_size refuses larger sizes instead of returning a rounded one.
constexpr double kLargestExactSize = 9007199254740991.0;
// The ECMAScript limit for a time value, in milliseconds either side of the epoch. dateOf turns
// values beyond it into NaN.
constexpr double kLargestTime = 8.64e15;

bool isInstanceOf(Toplevel* top, Atom value, BuiltinClassId id)
{
    // Null and undefined are ruled out before toTraits, so a request without data simply counts as
    // not being an instance.
    if (!isObjectAtom(value) || isNullOrUndefinedAtom(value))
        return false;
    Traits* traits = top->toTraits(value);
    return traits && traits->isSubtypeOf(top->getBuiltinClass(id)->ivtable()->traits());
}

// Null when the toplevel has no player core. Callers decide what that means: startBrowse returns
// false, fileLayer throws, and upload skips its settings check.
CorePlayer* playerOf(PlayerToplevel* top) { return top->playerCore() ? top->playerCore()->corePlayer() : nullptr; }

// The file layer of the player's queries; IOError 2038 without a player.
const platform::CTFileManager& fileLayer(PlayerToplevel* top)
{
    CorePlayer* player = playerOf(top);
    if (!player)
        top->throwIOError(kFileIOError);
    return globalsOf(*player).fileManager();
}

// The filter list of a browse: at most 1048576 elements, each a FileFilter
// with a description and an extension; the first decides whether filters
// carry a mac type and the others must agree (ArgumentError 2097 when one
// does not). The first other failure ends the list; with nothing accepted
// by then it is ArgumentError 2097 too. Null or empty: no filter.
size_t checkFilters(PlayerToplevel* top, OxmObject* filters)
{
    // A null list is accepted before its length is asked for, so browse() without filters passes.
    if (!filters)
        return 0;
    constexpr uint32_t kMostFilters = 1048576;
    // A longer list is cut, not refused: with a length of 2000000 the loop looks at the first
    // 1048576 elements.
    const uint32_t count = std::min(filters->getLengthProperty(), kMostFilters);
    Traits* filterTraits = top->playerClass(classes::FileFilter::id)->ivtable()->traits();
    auto nonEmpty = [](String* s) { return s && s->length() > 0; };
    size_t accepted = 0;
    bool withMacType = false;
    for (uint32_t i = 0; i < count; ++i) {
        Atom element = filters->getUintProperty(i);
        Traits* traits = isObjectAtom(element) ? top->toTraits(element) : nullptr;
        // The cast to FileFilterObject happens only after the traits test, so an element of
        // another class becomes null and ends the loop below.
        auto* filter = traits && traits->isSubtypeOf(filterTraits) ? atomPointer<FileFilterObject>(element) : nullptr;
        // Stopping here keeps what was accepted so far. For a list of a good filter, null and a
        // good filter, the loop ends at index 1 and the result is 1; the third element is not
        // looked at, so its mac type cannot raise an error either.
        if (!filter || !nonEmpty(filter->get_description()) || !nonEmpty(filter->get_extension()))
            break;
        const bool hasMacType = nonEmpty(filter->get_macType());
        // Element 0 sets the rule for the rest. If it has a mac type and element 1 has an empty
        // one, hasMacType is false against true and the call throws, even though element 0 was
        // already accepted.
        if (i == 0)
            withMacType = hasMacType;
        else if (hasMacType != withMacType)
            top->throwArgumentError(kBadFilter);
        ++accepted;
    }
    // Separates an empty list, which means no filter, from a list whose first element failed. A
    // list holding just null has count 1 and accepted 0, so it throws.
    if (count > 0 && accepted == 0)
        top->throwArgumentError(kBadFilter);
    return accepted;
}

// Content of version 10 and later runs one operation at a time on a record.
bool tracksOperations(int32_t movieVersion) { return movieVersion >= 10; }
// Content of version 10 and later may load and save a file's contents.
bool loadsContents(int32_t movieVersion) { return movieVersion >= 10; }

// Gives 0 when no movie is running. That is below 10, so such calls are not tracked as operations
// and may not load or save contents.
int32_t runningMovieVersion(PlayerToplevel* top)
{
    ScriptMovie* movie = runningMovie(top);
    return movie ? movie->version() : 0;
}

// Ends the record's operation when the steps after its start fail.
class OperationScope {
public:
    // Construct this after beginOperation has returned. If beginOperation throws because another
    // operation runs, no scope exists yet, and that other operation is left alone. A null record,
    // as a list browse passes, makes the scope do nothing.
    explicit OperationScope(FileReferenceObject* record) : m_record(record) { }
    ~OperationScope()
    {
        if (m_record)
            m_record->endOperation();
    }
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;
    // Call this once the manager has accepted the work. The operation then outlives the native
    // call and has to be ended elsewhere, for instance by cancel().
    void keep() { m_record = nullptr; }

private:
    FileReferenceObject* m_record;
};

// A name a saved file may take (isValidFileNameText of its UTF-8).
bool isValidFileName(String* name)
{
    StringUtf8Copy text(name);
    // The length is passed along so that a name with an embedded NUL is checked whole and not just
    // up to the NUL.
    return isValidFileNameText(std::string(text.data(), size_t(text.length())));
}

// Browse steps shared by FileReference ('record') and FileReferenceList
// ('list'): false for a child player; 2146 without networking, 2086 when
// the settings refuse uploads, 2176 outside privileged content, 2041 while
// the dialog is open, 2174 while the record runs an operation. Then a
// list's fileList becomes a new empty Array, and the dialog opens.
bool startBrowse(EventDispatcherObject* self, FileReferenceObject* record, FileReferenceListObject* list,
                 const char* operation, OxmObject* filters)
{
    PlayerToplevel* top = self->playerToplevel();
    CorePlayer* player = playerOf(top);
    if (!player || !isRootPlayer(*player))
        return false;
    SecurityContext* context = callerSecurityContext(top);
    CoreStrings& strings = CoreStrings::of(top->core());
    if (securityOf(*player).allowNetworkingMode() == NetworkingMode::None)
        top->throwErrorOfClass(BuiltinClassId::SecurityError, kNetworkingRefused,
                               strings.newStringUTF8(securityContextURL(context).c_str()), strings.newStringUTF8(operation),
                               strings.newStringUTF8(securityOf(*player).allowNetworkingName()));
    if (uploadSettingsRefuse(*player, context))
        top->throwIllegalOperationError(kSettingsRefuse);
    if (!securityOf(*player).isPrivilegedContext(context))
        top->throwIllegalOperationError(kUserActionOnly);
    FileReferenceManager& manager = FileReferenceManager::of(*player);
    if (manager.dialogOpen())
        top->throwIllegalOperationError(kDialogOpen);
    // Taken after the refusals above, so a refused browse leaves the record's state untouched. A
    // list has no operation of its own and relies on the dialogOpen test.
    if (record)
        record->beginOperation(files::Operation::BrowseOrUpload);
    OperationScope scope(record);
    (void)checkFilters(top, filters);
    // Runs after the filter check, so a bad filter leaves the earlier fileList in place. If the
    // manager then declines the browse, the list has already been replaced by an empty one.
    if (list)
        list->resetFileList();
    // Callers pass exactly one of record and list, and record decides which manager call is used.
    // On false the scope ends the record's operation as the function returns.
    if (!(record ? manager.browse(record) : manager.browseList(list)))
        return false;
    scope.keep();
    return true;
}

} // namespace

// ---- Privileges ----

namespace files {

const char* privilegeValue(Privilege privilege)
{
    // Indexed by the enumerator's value with no range check, so these strings must stay in the
    // order of the Privilege enumerators. A new privilege needs an entry at the matching position.
    static constexpr const char* kValues[] = {"file", "fileRead", "fileWrite", "fileAppstore", "filePathAccess", "fileTemp",
                                              "fileWriteResource"};
    return kValues[size_t(privilege)];
}

namespace {

// The player's own rule, where the core has no application services.
bool sandboxHolds(const SecurityContext& context, Privilege privilege)
{
    // Runtime code holds each privilege, application code holds them except FileWriteResource, and
    // other sandboxes hold none. A new sandbox type therefore starts without privileges until it
    // gets a case.
    switch (context.getSandboxType()) {
    case SandboxType::Runtime:
        return true;
    case SandboxType::Application:
        return privilege != Privilege::FileWriteResource;
    default:
        return false;
    }
}

} // namespace

// Asks without throwing. With no security context the answer is no, before the application
// services are consulted.
bool holdsPrivilege(PlayerToplevel* top, Privilege privilege)
{
    SecurityContext* context = callerSecurityContext(top);
    if (!context)
        return false;
    // The answer has three states: an empty optional means there are no services, so the sandbox
    // rule decides; a null object means granted; a non-null object is the error that describes the
    // refusal. Testing the optional alone would confuse the last two.
    if (const std::optional<OxmObject*> answer = askAppServices(*top, context, privilegeValue(privilege)))
        return !*answer;
    return sandboxHolds(*context, privilege);
}

// The throwing counterpart of holdsPrivilege. It returns normally when the privilege is held, and
// callers go straight on to the guarded work. Unlike holdsPrivilege, it passes a null context on
// to the services and rejects it itself only in the fallback rule.
void checkPrivilege(PlayerToplevel* top, Privilege privilege)
{
    SecurityContext* context = callerSecurityContext(top);
    if (const std::optional<OxmObject*> answer = askAppServices(*top, context, privilegeValue(privilege))) {
        // The services' own error object is thrown unchanged, so script sees the class and message
        // they chose.
        if (*answer)
            CoreErrors::of(top->core()).throwAtom((*answer)->atom());
        return;
    }
    if (context && sandboxHolds(*context, privilege))
        return;
    ClassClosure* cls = top->getBuiltinClass(BuiltinClassId::SecurityError);
    // Slot 0 carries the class for construct and is not counted, which is why three atoms go with
    // an argument count of 2: the privilege's text as the message and 0 as the id.
    Atom argv[3] = {cls->atom(), CoreStrings::of(top->core()).newStringUTF8(privilegeValue(privilege))->toAtom(),
                    top->core()->intToAtom(0)};
    CoreErrors::of(top->core()).throwAtom(cls->construct(2, argv));
}

} // namespace files

// ---- The record ----

// Script code needs "file" to make a reference; the runtime makes its own
// (a listing's entries, a finished task's) with no code running.
FileReferenceObject::FileReferenceObject(DispatchTable* ivtable, OxmObject* delegate) : EventDispatcherObject(ivtable, delegate)
{
    // A null context means no script is running, and then the check is skipped. With code on the
    // stack, even a reference built by native code goes through the check for that code.
    if (callerSecurityContext(playerToplevel()))
        files::checkPrivilege(playerToplevel(), files::Privilege::File);
}

FileReferenceObject::~FileReferenceObject() = default;

bool FileReferenceObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    // The loaded bytes are held by this object, so they must be marked here or the collector could
    // free them while get_data can still return them. A new collected field needs its own mark.
    gc->markPointer(m_loaded.get());
    return false;
}

// Replaces the bytes that get_data returns. They stay alive through gcTrace from here on.
void FileReferenceObject::loadFinished(ByteArrayObject* bytes) { m_loaded = bytes; }

namespace {

// A collector root of a script object, for as long as the manager keeps it.
template <typename Object>
std::shared_ptr<void> rootOf(Object* object)
{
    struct Held {
        // The root covers the address of the object field, so a Held must not be moved or copied;
        // make_shared builds it in place. The field is declared before the root, so on destruction
        // the root goes first and never covers a dead slot.
        explicit Held(Object* o) : object(o), root(o->core()->gc(), &object, sizeof object) { }
        Object* object;
        KKgc::GCRoot root;
    };
    return std::make_shared<Held>(object);
}

} // namespace

// Keep the returned pointer for as long as a task needs this object. Dropping the last copy
// removes the root, after which the object lives only if something else refers to it.
std::shared_ptr<void> FileReferenceObject::hold() { return rootOf(this); }

// ---- The manager's reports ----

void FileReferenceObject::reportSelect()
{
    dispatchSimpleEvent(this, CoreStrings::of(core()).internConstantString("select"), false, false);
}

void FileReferenceObject::reportCancel()
{
    dispatchSimpleEvent(this, CoreStrings::of(core()).internConstantString("cancel"), false, false);
}

void FileReferenceObject::reportOpen()
{
    dispatchSimpleEvent(this, CoreStrings::of(core()).internConstantString("open"), false, false);
}

void FileReferenceObject::reportProgress(uint64_t done, uint64_t total)
{
    dispatchProgressEvent(this, CoreStrings::of(core()).internConstantString("progress"), false, false, done, total);
}

void FileReferenceObject::reportComplete()
{
    dispatchSimpleEvent(this, CoreStrings::of(core()).internConstantString("complete"), false, false);
}

// An empty URL becomes a null text argument for the event, not an empty string.
void FileReferenceObject::reportIOError(const std::string& url)
{
    CoreStrings& strings = CoreStrings::of(core());
    dispatchIOErrorEvent(this, strings.internConstantString("ioError"), false, false, kFileIOError,
        url.empty() ? nullptr : strings.newStringUTF8(url.c_str()));
}

// The upload flag picks the error id: 2049 for an upload, 2048 otherwise. The caller's URL goes
// before the refused one, and swapping them would reverse the message.
void FileReferenceObject::reportRefused(bool upload, const std::string& callerURL, const std::string& url)
{
    CoreStrings& strings = CoreStrings::of(core());
    dispatchSecurityErrorEvent(this, upload ? kUploadRefused : kLoadRefused, strings.newStringUTF8(callerURL.c_str()),
        strings.newStringUTF8(url.c_str()));
}

// Turns one finished upload into a sequence of events. A success with status 200 and body "ok"
// gives httpResponseStatus, complete, uploadCompleteData. A failure with status 404 gives
// httpResponseStatus, httpStatus, possibly uploadCompleteData, then ioError. A failure with status
// 0, where no HTTP status is known, gives ioError alone.
void FileReferenceObject::reportUploadEnd(const UploadEnd& end)
{
    CoreStrings& strings = CoreStrings::of(core());
    String* url = strings.newStringUTF8(end.url.c_str());
    String* responseStatus = strings.internConstantString("httpResponseStatus");
    // The reply whole, NUL bytes included.
    String* body = strings.newStringUTF8(end.body.data(), int32_t(end.body.size()));
    if (end.status > 0)
        dispatchHTTPStatusEvent(this, responseStatus, false, false, end.status, url, url);
    if (end.succeeded()) {
        reportComplete();
        // An empty reply sends no data event after a success, so listeners cannot count on one
        // following complete.
        if (!end.body.empty())
            dispatchDataEvent(this, strings.internConstantString("uploadCompleteData"), false, false, body);
        return;
    }
    if (end.status > 0) {
        // Sampled before httpStatus is dispatched, so a handler of that event that adds or removes
        // a response listener does not change whether the body is delivered.
        const bool responsesHeard = hasEventListener(responseStatus);
        dispatchHTTPStatusEvent(this, strings.internConstantString("httpStatus"), false, false, end.status, url, url);
        // Code that listens to the responses hears the failed one's body too.
        if (responsesHeard)
            dispatchDataEvent(this, strings.internConstantString("uploadCompleteData"), false, false, body);
    }
    dispatchIOErrorEvent(this, strings.internConstantString("ioError"), false, false, kFileIOError, url);
}

// Points the record at a file, or at none when the path is empty of a value; then the name is
// empty too and requirePath throws. The name is derived here once, so path and name must be
// changed together through this method.
void FileReferenceObject::assignFile(const std::optional<std::string>& path, uint32_t flags, uint32_t redline)
{
    m_path = path;
    m_name = path ? files::nameOfPath(*path) : std::string();
    // kStored is added whatever the caller passes, and bits above the low eight are dropped. A new
    // flag outside that range would be lost here.
    m_flags = (flags | files::FileFlags::kStored) & 0xFF;
    m_redline = redline;
}

// The leading part of the path, whose length m_redline gives in the units prefixOfUnits counts.
// Without a path it is empty.
std::string FileReferenceObject::root() const
{
    return m_path ? files::prefixOfUnits(*m_path, m_redline) : std::string();
}

// Guards the natives that dereference m_path. It throws 2037 for a reference that has not been
// given a file.
void FileReferenceObject::requirePath()
{
    if (!m_path)
        playerToplevel()->throwIllegalOperationError(kInvalidCall);
}

// Requires a file, then picks one privilege by the first flag that matches, so the order of the
// tests matters: a record with both kTemp and kLocalStore is checked for FileTemp alone.
void FileReferenceObject::checkReadAccess()
{
    requirePath();
    PlayerToplevel* top = playerToplevel();
    // Files marked for upload, such as those addChosenFile makes, are readable without a
    // privilege. Moving this test below the others would demand one for them.
    if (m_flags & files::FileFlags::kUpload)
        return;
    if (m_flags & kTemp)
        return files::checkPrivilege(top, files::Privilege::FileTemp);
    if (m_flags & kLocalStore)
        return files::checkPrivilege(top, files::Privilege::FileAppstore);
    // Application code reads its own resources freely. Code in another sandbox falls through and
    // needs FileRead.
    if (m_flags & kAppResource) {
        SecurityContext* context = callerSecurityContext(top);
        if (context && context->getSandboxType() == SandboxType::Application)
            return;
    }
    files::checkPrivilege(top, files::Privilege::FileRead);
}

// Differs from the read check in that kUpload does not exempt a file: a record with just that flag
// is readable without a privilege but needs FileWrite to be written.
void FileReferenceObject::checkWriteAccess()
{
    requirePath();
    PlayerToplevel* top = playerToplevel();
    if (!(m_flags & (files::FileFlags::kUpload | files::FileFlags::kProgrammatic)))
        return;
    // This check does not end the method. An application resource must pass it and then also the
    // temp, store or plain write check that follows.
    if (m_flags & kAppResource)
        files::checkPrivilege(top, files::Privilege::FileWriteResource);
    if (m_flags & kTemp)
        return files::checkPrivilege(top, files::Privilege::FileTemp);
    if (m_flags & kLocalStore)
        return files::checkPrivilege(top, files::Privilege::FileAppstore);
    files::checkPrivilege(top, files::Privilege::FileWrite);
}

// The path is required first, so a reference without a file reports 2037 and not a missing
// privilege.
void FileReferenceObject::checkPathAccess()
{
    requirePath();
    files::checkPrivilege(playerToplevel(), files::Privilege::FilePathAccess);
}

void FileReferenceObject::checkFileAccess() { files::checkPrivilege(playerToplevel(), files::Privilege::File); }

// Takes the record for one operation, or throws 2174 while another holds it. The matching end
// comes from OperationScope, cancel() or the work's completion. For content below version 10 it
// returns early and changes neither the operation nor the cancelled flag.
void FileReferenceObject::beginOperation(files::Operation kind)
{
    if (!tracksOperations(runningMovieVersion(playerToplevel())))
        return;
    if (m_operation != files::Operation::None)
        playerToplevel()->throwIllegalOperationError(kOperationRunning);
    m_operation = kind;
    m_cancelled = false;
}

// ---- Natives ----

String* FileReferenceObject::get_name()
{
    requirePath();
    return CoreStrings::of(core()).newStringUTF8(m_name.c_str(), int32_t(m_name.size()));
}

double FileReferenceObject::get_size()
{
    checkReadAccess();
    PlayerToplevel* top = playerToplevel();
    const platform::CTFileManager& layer = fileLayer(top);
    uint64_t size = 0;
    // On failure the file layer's own error number is preferred, and 2038 stands in when the layer
    // recorded none.
    if (!layer.getSize(*m_path, size))
        top->throwIOError(layer.getLastError() ? layer.getLastError() : kFileIOError);
    // A size of 9007199254740991 is returned as it is; 9007199254740992 throws, because from there
    // on neighbouring sizes share one double.
    if (double(size) > kLargestExactSize)
        top->throwIOError(kFileIOError);
    return double(size);
}

// The type is the part of the name from its last dot, dot included: "photo.tar.gz" gives ".gz",
// ".profile" gives ".profile", and "README" gives null. It uses the stored name and does not ask
// the file layer.
String* FileReferenceObject::get_type()
{
    checkReadAccess();
    size_t dot = m_name.rfind('.');
    if (dot == std::string::npos)
        return nullptr;
    return CoreStrings::of(core()).newStringUTF8(m_name.c_str() + dot, int32_t(m_name.size() - dot));
}

// Files here carry no creator codes: every item has none.
String* FileReferenceObject::get_creator()
{
    // Kept although the result is fixed, so a reference without a file, or code without the
    // privilege, fails here as it does in the other getters.
    checkReadAccess();
    fileLayer(playerToplevel()).setLastError(platform::kFileDoesNotExist);
    return nullptr;
}

// Serves both date getters: one query fetches both times, and the flag picks which to return. Each
// call builds a new Date, so script that changes the result does not affect later reads.
OxmObject* FileReferenceObject::dateOf(bool creation)
{
    checkReadAccess();
    PlayerToplevel* top = playerToplevel();
    const platform::CTFileManager& layer = fileLayer(top);
    double created = 0, modified = 0;
    if (!layer.getFileTimes(*m_path, created, modified))
        top->throwIOError(layer.getLastError() ? layer.getLastError() : kFileIOError);
    double ms = creation ? created : modified;
    // Fractions are cut towards zero, so 1234.9 becomes 1234. An infinite or out-of-range time
    // becomes NaN, which yields an invalid Date instead of an exception.
    ms = (std::isfinite(ms) && std::fabs(ms) <= kLargestTime) ? std::trunc(ms) : NAN;
    ClassClosure* date = top->getBuiltinClass(BuiltinClassId::Date);
    Atom argv[2] = {date->atom(), core()->doubleToAtom(ms)};
    return atomPointer<OxmObject>(date->construct(1, argv));
}

OxmObject* FileReferenceObject::get_creationDate() { return dateOf(true); }
OxmObject* FileReferenceObject::get_modificationDate() { return dateOf(false); }

bool FileReferenceObject::browse(OxmObject* typeFilter) { return startBrowse(this, this, nullptr, "FileReference.browse", typeFilter); }

void FileReferenceObject::upload(qorex::URLRequestObject* request, String* uploadDataFieldName, bool)
{
    PlayerToplevel* top = playerToplevel();
    CorePlayer* player = playerOf(top);
    // The settings refusal comes before the argument checks, so a null request still reports 2086
    // where uploads are switched off.
    if (player && uploadSettingsRefuse(*player, callerSecurityContext(top)))
        top->throwIllegalOperationError(kSettingsRefuse);
    if (!request)
        top->throwArgumentError(2007, CoreStrings::of(core()).newStringUTF8("request"));
    if (!uploadDataFieldName)
        top->throwArgumentError(2007, CoreStrings::of(core()).newStringUTF8("uploadDataFieldName"));
    if (uploadDataFieldName->length() == 0)
        top->throwArgumentError(kEmptyArgument, CoreStrings::of(core()).newStringUTF8("uploadDataFieldName"));
    const std::string method = request->methodText();
    // The comparison is case-sensitive on the text methodText returns. GET is let through here
    // because beginUpload turns an encoded upload into a POST anyway.
    if (method != "POST" && method != "GET")
        top->throwArgumentError(kInvalidParam);
    beginUpload(request, uploadDataFieldName, false);
}

// Sends the file as the bare body, so there is no field name to check and null is passed on. The
// method must be set explicitly and not be GET, since beginUpload leaves an unencoded request's
// method as it is.
void FileReferenceObject::uploadUnencoded(qorex::URLRequestObject* request)
{
    PlayerToplevel* top = playerToplevel();
    CorePlayer* player = playerOf(top);
    if (player && uploadSettingsRefuse(*player, callerSecurityContext(top)))
        top->throwIllegalOperationError(kSettingsRefuse);
    if (!request)
        top->throwArgumentError(2007, CoreStrings::of(core()).newStringUTF8("request"));
    if (!request->get_method() || request->methodText() == "GET")
        top->throwArgumentError(kInvalidParam);
    beginUpload(request, nullptr, true);
}

// The request's data may not be bytes (2127); then the record's operation
// starts (2174 while one runs), the record needs a readable file (2037),
// an encoded upload's request becomes a POST, and the URL must pass the
// navigation rules; a URL that is not http or https
// ends the upload with an "ioError" 2039 at once. The header lines are
// checked (2145 for too long a text). Then the manager checks the policy
// and sends the file.
void FileReferenceObject::beginUpload(qorex::URLRequestObject* request, String* fieldName, bool unencoded)
{
    PlayerToplevel* top = playerToplevel();
    // Tested before the operation begins, so this failure leaves the record's state unchanged.
    if (isInstanceOf(top, request->get_data(), BuiltinClassId::ByteArray))
        top->throwArgumentError(kByteArrayData);
    beginOperation(files::Operation::BrowseOrUpload);
    OperationScope scope(this);
    // Having a path is not enough: the kUpload flag must be set as well. A throw from here on ends
    // the operation through the scope.
    if (!m_path || !(m_flags & files::FileFlags::kUpload))
        top->throwIllegalOperationError(kInvalidCall);
    const Caller caller = callerOf(top);
    const std::string url = resolveRequestURL(request).url();
    CoreStrings& strings = CoreStrings::of(core());
    // An encoded upload is always sent as a POST.
    if (!unencoded)
        request->setMethod(strings.internConstantString("POST"));
    // A result of 1 lets the request go on. Other values double as the SecurityViolation that is
    // reported.
    const int kind = securityOf(*caller.player).classifyNavigationURL(url, caller.context, 1, true);
    if (kind != 1)
        top->throwSecurityError(SecurityViolation(kind), strings.newStringUTF8("FileReference.upload"),
                                strings.newStringUTF8(caller.url.c_str()), strings.newStringUTF8(url.c_str()));
    auto hasScheme = [&](const char* scheme) {
        const size_t n = std::char_traits<char>::length(scheme);
        return url.size() >= n && strncasecmp(url.c_str(), scheme, n) == 0;
    };
    if (!hasScheme("http://") && !hasScheme("https://")) {
        dispatchIOErrorEvent(this, strings.internConstantString("ioError"), false, false, kNotHttpURL, request->get_url());
        // Returning without keep() ends the operation, so the record can start another after this
        // failed upload.
        return;
    }
    const RequestHeaderText headers = requestHeaderText(request);
    // Read after setMethod above, so an encoded upload sees POST here even if script asked for
    // GET.
    const std::string method = request->methodText();
    UploadSetup setup;
    setup.url = url;
    setup.path = *m_path;
    setup.fileName = m_name;
    if (fieldName)
        setup.fieldName = utf8Text(fieldName);
    setup.unencoded = unencoded;
    setup.manageCookies = request->manageCookies();
    if (String* agent = request->get_userAgent())
        setup.userAgent = utf8Text(agent);
    // The version and code page setting are captured at the call and travel with the upload.
    setup.decoding.version = runningMovieVersion(top);
    setup.decoding.codePage = top->playerCore() && top->playerCore()->useCodePage();
    if (unencoded)
        setup.method = method;
    // The content type line leaves the other headers to the body's own
    // type, except for an unencoded upload that named its type.
    setup.headerText = headers.text;
    // Drops the first header line but keeps the line break before the next one. "Content-Type:
    // a/b\r\nX-A: 1" becomes "\r\nX-A: 1", while "Content-Type: a/b\r\n" leaves just "\r\n", which
    // is cleared. An unencoded upload that named its type keeps the full text.
    if (!unencoded || !headers.contentTypeGiven) {
        const size_t firstEnd = headers.text.find("\r\n");
        setup.headerText = firstEnd == std::string::npos ? std::string() : headers.text.substr(firstEnd);
        if (setup.headerText == "\r\n")
            setup.headerText.clear();
    }
    if (unencoded || (method != "get" && method != "GET")) {
        std::vector<uint8_t> body;
        if (requestBody(request, body))
            setup.variables.assign(body.begin(), body.end());
    }
    setup.clockMs = int32_t(playerNowMs(*caller.player));
    FileReferenceManager::of(*caller.player).startUpload(this, setup, caller.context);
    // Reached only when startUpload returns, so an exception from it still ends the operation.
    scope.keep();
}

// Checked in the order the calls give them: 3731 in a child player; 2086
// when the settings refuse downloads; a null request (2007); 2176 outside
// privileged content; bytes as data (2127); 2041 while a dialog is open;
// 2174 while the record runs an operation; a default name no file may take
// (2087); the navigation rules. Then the manager takes the download: on
// this platform it shows the error alert and the call ends quietly.
void FileReferenceObject::download(qorex::URLRequestObject* request, String* defaultFileName)
{
    PlayerToplevel* top = playerToplevel();
    CorePlayer* player = playerOf(top);
    if (!player || !isRootPlayer(*player))
        top->throwIllegalOperationError(kNotInThisContext);
    SecurityContext* context = callerSecurityContext(top);
    if (downloadSettingsRefuse(*player, context))
        top->throwIllegalOperationError(kSettingsRefuse);
    CoreStrings& strings = CoreStrings::of(core());
    if (!request)
        top->throwArgumentError(2007, strings.newStringUTF8("request"));
    if (!securityOf(*player).isPrivilegedContext(context))
        top->throwIllegalOperationError(kUserActionOnly);
    if (isInstanceOf(top, request->get_data(), BuiltinClassId::ByteArray))
        top->throwArgumentError(kByteArrayData);
    if (FileReferenceManager::of(*player).dialogOpen())
        top->throwIllegalOperationError(kDialogOpen);
    // The checks above leave the record untouched. Those below run inside the operation, and a
    // failure among them ends it through the scope.
    beginOperation(files::Operation::Download);
    OperationScope scope(this);
    const std::string url = resolveRequestURL(request).url();
    // A null default name is allowed and leaves defaultName unset; an unsuitable one is refused
    // before the navigation check.
    if (defaultFileName && !isValidFileName(defaultFileName))
        top->throwIllegalOperationError(kBadFileName);
    const Caller caller = callerOf(top);
    const int kind = securityOf(*player).classifyNavigationURL(url, caller.context, 1, false);
    if (kind != 1)
        top->throwSecurityError(SecurityViolation(kind), strings.newStringUTF8("FileReference.download"),
                                strings.newStringUTF8(caller.url.c_str()), strings.newStringUTF8(url.c_str()));
    FileReferenceManager::DownloadRequest taken;
    taken.url = url;
    if (defaultFileName)
        taken.defaultName = utf8Text(defaultFileName);
    std::vector<uint8_t> body;
    taken.hasBody = requestBody(request, body);
    taken.body.assign(body.begin(), body.end());
    taken.context = context;
    // Turns the manager's result into script errors. The throwing cases have no break because
    // throwing leaves the function; a case that returned normally would run into the next one.
    switch (FileReferenceManager::of(*player).startDownload(this, taken)) {
    case FileReferenceManager::kStarted:
        scope.keep();
        return;
    // The case label is the manager's enumerator, while the thrown value is this file's constant
    // of the same name, 2087.
    case FileReferenceManager::kBadFileName:
        top->throwIllegalOperationError(kBadFileName);
    case FileReferenceManager::kNoFileName:
    case FileReferenceManager::kBadURL:
        top->throwIllegalOperationError(kNotHttpURL);
    case FileReferenceManager::kDialogBusy:
        top->throwIllegalOperationError(kDialogOpen);
    // Other results end quietly: no exception, and the scope releases the operation because keep()
    // was not called.
    default:
        return;
    }
}

// Marks the record cancelled, stops its transfer and ends its operation.
// No event is dispatched.
void FileReferenceObject::cancel()
{
    // Stays set until beginOperation clears it for the next tracked operation.
    m_cancelled = true;
    PlayerToplevel* top = playerToplevel();
    if (CorePlayer* player = playerOf(top))
        FileReferenceManager::of(*player).cancel(this);
    // Older content never took an operation in beginOperation, so there is none to end.
    if (tracksOperations(runningMovieVersion(playerToplevel())))
        endOperation();
}


// Returns the object loadFinished stored, not a copy, so changes script makes to the bytes show in
// later reads.
OxmObject* FileReferenceObject::get_data()
{
    if (!loadsContents(runningMovieVersion(playerToplevel())))
        playerToplevel()->throwIllegalOperationError(kFeatureNotAvailable);
    return m_loaded.get();
}

void FileReferenceObject::_load(OxmObject* array)
{
    auto* bytes = static_cast<ByteArrayObject*>(array);
    PlayerToplevel* top = playerToplevel();
    if (!loadsContents(runningMovieVersion(top)))
        top->throwIllegalOperationError(kFeatureNotAvailable);
    CorePlayer* player = playerOf(top);
    // A refusal leaves an operation that runs as it is.
    if (!player || uploadSettingsRefuse(*player, callerSecurityContext(top)))
        top->throwIllegalOperationError(kSettingsRefuse);
    beginOperation(files::Operation::Load);
    OperationScope scope(this);
    // The order matters: startLoad runs only once a path, the kSelected flag and a target array
    // are known to be there. A missing condition and a refusal by the manager both give 2037, and
    // the scope then ends the operation.
    if (!m_path || !(m_flags & files::FileFlags::kSelected) || !bytes
        || !FileReferenceManager::of(*player).startLoad(this, bytes))
        top->throwIllegalOperationError(kInvalidCall);
    scope.keep();
}

// Needs no path or selected file, unlike _load, so a freshly made reference can save. The
// privileged-context check also applies here and not to _load.
void FileReferenceObject::_save(OxmObject* array, String* defaultFileName)
{
    auto* bytes = static_cast<ByteArrayObject*>(array);
    PlayerToplevel* top = playerToplevel();
    if (!loadsContents(runningMovieVersion(top)))
        top->throwIllegalOperationError(kFeatureNotAvailable);
    CorePlayer* player = playerOf(top);
    if (!player)
        top->throwIllegalOperationError(kNotInThisContext);
    SecurityContext* context = callerSecurityContext(top);
    if (downloadSettingsRefuse(*player, context))
        top->throwIllegalOperationError(kSettingsRefuse);
    if (!securityOf(*player).isPrivilegedContext(context))
        top->throwIllegalOperationError(kUserActionOnly);
    beginOperation(files::Operation::Save);
    OperationScope scope(this);
    if (defaultFileName && !isValidFileName(defaultFileName))
        top->throwIllegalOperationError(kBadFileName);
    if (!bytes)
        top->throwIllegalOperationError(kInvalidCall);
    // Without a default name the manager receives an empty one.
    const std::string name = defaultFileName ? utf8Text(defaultFileName) : std::string();
    // A false result is reported as a dialog already being open, and the operation is released.
    if (!FileReferenceManager::of(*player).startSave(this, bytes, name))
        top->throwIllegalOperationError(kDialogOpen);
    scope.keep();
}

} // namespace coreplayer

namespace qorex {

FileReferenceClass::~FileReferenceClass() = default;

// Throws for a child player, and also when the toplevel has no player at all.
void FileReferenceClass::_ensureIsRootPlayer()
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    coreplayer::CorePlayer* player = coreplayer::playerOf(top);
    if (!player || !isRootPlayer(*player))
        top->throwIllegalOperationError(coreplayer::kNotInThisContext);
}

} // namespace qorex

namespace coreplayer {

// ---- FileReferenceList and FileFilter ----

bool FileReferenceListObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    // Keeps the array alive between browses even when script holds no reference to it.
    gc->markPointer(m_fileList.get());
    return false;
}

bool FileReferenceListObject::browse(OxmObject* typeFilter)
{
    return startBrowse(this, nullptr, this, "FileReferenceList.browse", typeFilter);
}

// Makes a new array instead of emptying the old one, so script that kept the list of an earlier
// browse still has its files.
void FileReferenceListObject::resetFileList() { m_fileList = playerToplevel()->newArray(nullptr, 0); }

std::shared_ptr<void> FileReferenceListObject::hold() { return rootOf(this); }

// Builds the reference through the class's constructor, so the constructor's privilege check
// applies if script is running. The two flags let the file be uploaded, loaded and read without a
// further privilege.
void FileReferenceListObject::addChosenFile(const std::string& path)
{
    ClassClosure* cls = playerToplevel()->playerClass(classes::FileReference::id);
    Atom argv[1] = {cls->atom()};
    Atom made = cls->construct(0, argv);
    atomPointer<FileReferenceObject>(made)->assignFile(path, files::FileFlags::kUpload | files::FileFlags::kSelected, 0);
    // Appends at the current length: with two files present the new one goes to index 2. Without a
    // list, as before a first browse, the new reference is not stored.
    if (OxmObject* fileList = m_fileList.get())
        fileList->setUintProperty(fileList->getLengthProperty(), made);
}

// Add the chosen files before calling this, since a select listener that reads fileList sees just
// what has been appended by then.
void FileReferenceListObject::reportChosen()
{
    dispatchSimpleEvent(this, CoreStrings::of(core()).internConstantString("select"), false, false);
}

void FileReferenceListObject::reportCancel()
{
    dispatchSimpleEvent(this, CoreStrings::of(core()).internConstantString("cancel"), false, false);
}

// These are the strings checkFilters reads through the getters. Each is marked, because a filter
// may be the sole holder of its text.
bool FileFilterObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_description.get());
    gc->markPointer(m_extension.get());
    gc->markPointer(m_macType.get());
    return false;
}

} // namespace coreplayer
