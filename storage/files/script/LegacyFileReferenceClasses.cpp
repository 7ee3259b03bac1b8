/*
 * Lets content of the older script engine choose, upload and download files, by answering numbered
 * native calls. Every call enters through call(), which sends constructors to the binding of an
 * object, methods through the settings check to their own function, and the rest to the
 * properties. The record made for an object is what links the sides: this class owns it, the
 * script object carries a plain pointer to it, and the manager works on it and reports through it.
 * An object therefore needs construct() before its methods do anything, and both plain pointers
 * must be withdrawn before the records are freed.
 */
#include "storage/files/script/LegacyFileReferenceClasses.h"

#include "legacy/objects/ScriptObjectRoot.h"
#include "legacy/objects/ValueConversions.h"
#include "legacy/objects/DateObject.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "platform/files/CTFileManager.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/url/UrlResolution.h"
#include "storage/files/script/FileReferenceManager.h"
#include "storage/files/script/FileReferenceSettings.h"
#include "storage/files/script/LegacyFileTransfer.h"

#include <array>
#include <strings.h>

namespace coreplayer {

using legacy::NativeCall;
using legacy::ScriptAtom;
using legacy::ScriptHeap;
using legacy::ScriptObject;

namespace {

using Named = legacy::NativeClass::Member;
using Id = LegacyFileReferenceClasses::Id;

// These ids must stay below kConstructor, since call() tells a method from a property by that
// comparison.
constexpr Named kMethods[] = {
    { "browse", Id::kBrowse },
    { "upload", Id::kUpload },
    { "download", Id::kDownload },
    { "cancel", Id::kCancel },
};

struct Property {
    const char* name;
    int32_t getter;
    int32_t setter;
};

// construct() puts these on each object itself, while the methods sit on the prototype. A read or
// a write comes back to call() with the id given here.
constexpr Property kProperties[] = {
    { "name", Id::kName, ScriptObject::kNoSetter },
    { "type", Id::kType, ScriptObject::kNoSetter },
    { "size", Id::kSize, ScriptObject::kNoSetter },
    { "modificationDate", Id::kModificationDate, ScriptObject::kNoSetter },
    { "creationDate", Id::kCreationDate, ScriptObject::kNoSetter },
    { "creator", Id::kCreator, ScriptObject::kNoSetter },
    { "postData", Id::kPostData, Id::kSetPostData },
};

constexpr uint32_t kMostFilters = 1023;

bool hasScheme(const std::string& url, const char* scheme)
{
    const size_t n = std::char_traits<char>::length(scheme);
    return url.size() >= n && strncasecmp(url.c_str(), scheme, n) == 0;
}

// A text member that is there and not empty.
std::optional<std::string> nonEmptyText(ScriptObject* object, const char* name)
{
    const ScriptAtom value = object->getMember(name);
    // Tested before the conversion, so that a missing member is not judged by the text it would
    // convert to.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    std::string text = legacy::atomToCString(value);
    if (text.empty())
        return std::nullopt;
    return text;
}

ScriptAtom textOrNull(ScriptHeap& heap, const std::optional<std::string>& text)
{
    return text ? heap.string(*text) : ScriptAtom::null();
}

} // namespace

// One bad entry rejects the whole list, not just that entry.
std::optional<std::vector<LegacyFileFilter>> parseLegacyFileFilters(const ScriptAtom& typelist)
{
    ScriptObject* list = typelist.objectValue();
    if (!list || !list->isArray())
        return std::nullopt;
    const uint32_t count = list->getLength();
    if (count < 1 || count > kMostFilters)
        return std::nullopt;
    std::vector<LegacyFileFilter> filters;
    for (uint32_t i = 0; i < count; ++i) {
        ScriptObject* entry = list->getElement(i).objectValue();
        if (!entry)
            return std::nullopt;
        std::optional<std::string> description = nonEmptyText(entry, "description");
        std::optional<std::string> extension = nonEmptyText(entry, "extension");
        if (!description || !extension)
            return std::nullopt;
        std::optional<std::string> macType = nonEmptyText(entry, "macType");
        // The first entry decides for the rest, its empty macType standing for none. If entry 0
        // has a macType and entry 1 has none, true != false does not hold for entry 0's side
        // alone, so the list is rejected.
        if (i > 0 && macType.has_value() != !filters.front().macType.empty())
            return std::nullopt;
        filters.push_back({ std::move(*description), std::move(*extension), macType.value_or(std::string()) });
    }
    return filters;
}

// A list whose browse is open or was: each chosen path becomes a new
// FileReference at the end of its "fileList".
class LegacyFileReferenceClasses::ListRecord final : public FileListRecord {
public:
    ListRecord(LegacyFileReferenceClasses& classes, LegacyObject* list) : m_classes(classes), m_list(list) { }

    // Nothing to keep: m_lists owns the record until the classes are destroyed, and the destructor
    // makes the manager forget it first.
    std::shared_ptr<void> hold() override { return nullptr; }
    void addChosenFile(const std::string& path) override
    {
        ScriptHeap& heap = m_list->heap();
        LegacyObject* made = heap.makeObject();
        // As content's "new FileReference()" would: through the global
        // class, which content may have replaced; the record comes anyway.
        legacy::callGlobalFunctionByName(heap, "FileReference", made);
        // A replacement class may not have called the native constructor. Making the record here
        // means the next line has one to use.
        if (!transferOf(made))
            m_classes.construct(made);
        transferOf(made)->assignChosenFile(path);
        // Looked up anew for each file, so the reference goes to whatever "fileList" holds now; if
        // that is not an object, nothing is appended.
        if (LegacyObject* files = m_list->getMember("fileList").objectValue())
            files->pushElement(ScriptAtom::object(made));
    }
    void reportChosen() override { call("onSelect"); }
    void reportCancel() override { call("onCancel"); }

private:
    void call(const char* method)
    {
        legacy::callListener(m_list, method, std::array { ScriptAtom::object(m_list) });
    }

    LegacyFileReferenceClasses& m_classes;
    // The root keeps the list from being collected while this record lives, so the list's address,
    // the key in m_lists, cannot come to mean another object.
    legacy::ScriptObjectRoot m_list;
};

// Both classes and the object properties share this one handler and are told apart by id alone, so
// the id ranges of the two classes must not overlap.
LegacyFileReferenceClasses::LegacyFileReferenceClasses(CorePlayer& player)
    : m_player(player)
    , m_class(legacyHeapOf(player), *this, "FileReference", kConstructor)
    , m_listClass(legacyHeapOf(player), *this, "FileReferenceList", kListConstructor)
{
    m_class.addMethods(kMethods);
    m_listClass.addMethods(std::vector<Named> { { "browse", kListBrowse } });
}

LegacyFileReferenceClasses::~LegacyFileReferenceClasses()
{
    // Only looks for a manager, which may not be there; the loops below then just detach the
    // objects.
    FileReferenceManager* manager = FileReferenceManager::existing(m_player);
    for (const std::unique_ptr<LegacyFileTransfer>& transfer : m_transfers) {
        if (manager)
            manager->forget(transfer.get());
        // The script object can outlive its record. With its data cleared, the destructor callback
        // set in construct() gets null and does nothing.
        if (LegacyObject* object = transfer->object())
            object->setNativeData(nullptr);
    }
    for (const auto& [object, list] : m_lists)
        if (manager)
            manager->forget(list.get());
}

// Asking by kind gives null for an object with other native data. The cast is right only because
// construct() stores a LegacyFileTransfer pointer, so both places must name the same type.
LegacyFileTransfer* LegacyFileReferenceClasses::transferOf(const LegacyObject* object)
{
    return object ? static_cast<LegacyFileTransfer*>(object->nativePayloadOf(ScriptObject::kFileReferenceKind)) : nullptr;
}

void LegacyFileReferenceClasses::construct(LegacyObject* object)
{
    // A second construction of the same object keeps its first record, along with the chosen file
    // and any transfer under way.
    if (!object || transferOf(object))
        return;
    object->setProto(m_class.prototype());
    for (const Property& property : kProperties)
        object->addNativePropertyByName(property.name, this, property.getter, property.setter, ScriptObject::kDontEnum);
    // The vector owns the record and the object gets only its address, which stays the same when
    // the vector grows.
    m_transfers.push_back(std::make_unique<LegacyFileTransfer>(m_player, object));
    object->setNative(ScriptObject::kFileReferenceKind, m_transfers.back().get());
    // When the object is collected, its record is told but not freed: the manager may still be
    // working with it, and m_transfers keeps it.
    object->setNativeDataDestructor([](ScriptObject*, void* data) {
        if (data)
            static_cast<LegacyFileTransfer*>(data)->objectGone();
    });
}

SecurityContext* LegacyFileReferenceClasses::callerContext() const
{
    SecurityContext* context = securityOf(m_player).currentSecurityContext();
    return context ? context : securityOf(m_player).rootSecurityContext();
}

void LegacyFileReferenceClasses::call(NativeCall& call)
{
    switch (call.id) {
    case kConstructor:
        construct(call.thisObject);
        return;
    case kListConstructor:
        if (call.thisObject)
            call.thisObject->setProto(m_listClass.prototype());
        return;
    case kListBrowse:
        call.result = ScriptAtom::boolean(browseList(call));
        return;
    default:
        break;
    }
    LegacyFileTransfer* transfer = transferOf(call.thisObject);
    // Ids 0 to 3 are methods; what is left, 300 to 310, reads or sets a property.
    if (call.id < kConstructor) {
        // The manager is made before anything else is looked at.
        FileReferenceManager::of(m_player);
        if (transfer)
            callMethod(call, *transfer);
        return;
    }
    if (transfer)
        readProperty(call, *transfer);
}

void LegacyFileReferenceClasses::callMethod(NativeCall& call, LegacyFileTransfer& transfer)
{
    SecurityContext* context = callerContext();
    const bool uploadRefused = uploadSettingsRefuse(m_player, context);
    const bool downloadRefused = downloadSettingsRefuse(m_player, context);
    // A refusal of one side alone passes this test and is applied in the cases below: with only
    // uploads refused, browse and upload answer false while download and cancel still work.
    if (globalsOf(m_player).settings().localFileReadDisable || (uploadRefused && downloadRefused)) {
        call.result = ScriptAtom::boolean(false);
        return;
    }
    switch (call.id) {
    case kBrowse:
        // Browse follows the upload setting, as it chooses a file to upload.
        call.result = ScriptAtom::boolean(!uploadRefused && browse(call, transfer, context));
        return;
    case kUpload:
        call.result = ScriptAtom::boolean(!uploadRefused && upload(call, transfer, context));
        return;
    case kDownload:
        call.result = ScriptAtom::boolean(!downloadRefused && download(call, transfer, context));
        return;
    case kCancel:
        // The mark is set whether or not a transfer is under way, and stays until the next upload
        // or download that passes its checks clears it. Cancel sets no result.
        transfer.setCancelled(true);
        FileReferenceManager::of(m_player).cancel(&transfer);
        return;
    default:
        return;
    }
}

bool LegacyFileReferenceClasses::browse(NativeCall& call, LegacyFileTransfer& transfer, SecurityContext* context)
{
    if (securityOf(m_player).allowNetworkingMode() == NetworkingMode::None || !securityOf(m_player).isPrivilegedContext(context))
        return false;
    // Only an omitted or undefined typelist means no filter; null is not an array and makes the
    // browse fail.
    if (!call.arg(0).isUndefined() && !parseLegacyFileFilters(call.arg(0)))
        return false;
    return FileReferenceManager::of(m_player).browse(&transfer);
}

// Checks in order: the file's access, the field name, the URL, then the policy. The first two
// failures only answer false; a bad URL or a policy refusal is also reported to the object.
bool LegacyFileReferenceClasses::upload(NativeCall& call, LegacyFileTransfer& transfer, SecurityContext* context)
{
    if (!(transfer.accessFlags() & LegacyFileTransfer::kReadable))
        return false;
    std::string fieldName = "Filedata";
    // Goes by the number of arguments, so a name passed as null or as empty text is refused, not
    // replaced by the default.
    if (call.args.size() > 1) {
        fieldName = legacy::atomToCString(call.arg(1));
        if (fieldName.empty() || fieldName == "null")
            return false;
    }
    UrlResolution resolved;
    resolveURLOf(m_player, resolved, legacy::atomToCString(call.arg(0)), context);
    const std::string& url = resolved.url();
    // The error report carries the resolved URL, which is empty when nothing could be resolved.
    if (url.empty() || (!hasScheme(url, "http://") && !hasScheme(url, "https://"))) {
        transfer.reportIOError(url);
        return false;
    }
    if (securityOf(m_player).classifyNavigationURL(url, context, 1, true) != 1) {
        transfer.reportSecurityError();
        return false;
    }
    // Cleared only now, so a call refused above leaves an earlier cancel in force.
    transfer.setCancelled(false);
    UploadSetup setup;
    setup.url = url;
    setup.path = transfer.path();
    setup.fileName = transfer.name();
    setup.fieldName = fieldName;
    if (transfer.postData() && !transfer.postData()->empty())
        setup.variables = *transfer.postData();
    // The version decides how the names and values in postData are decoded when the multipart body
    // is built.
    setup.decoding.version = contentVersionOf(m_player);
    setup.clockMs = int32_t(playerNowMs(m_player));
    FileReferenceManager::of(m_player).startUpload(&transfer, setup, context);
    // True means the upload was handed to the manager; how it goes from there arrives as reports
    // on the record.
    return true;
}

bool LegacyFileReferenceClasses::download(NativeCall& call, LegacyFileTransfer& transfer, SecurityContext* context)
{
    if (!securityOf(m_player).isPrivilegedContext(context))
        return false;
    // Undefined and null count as no URL, instead of being resolved as the text they convert to.
    const std::string text = call.arg(0).isUndefined() || call.arg(0).isNull() ? std::string() : legacy::atomToCString(call.arg(0));
    if (text.empty())
        return false;
    FileReferenceManager::DownloadRequest request;
    if (call.args.size() > 1) {
        request.defaultName = legacy::atomToCString(call.arg(1));
        // A default name is checked only when one is passed, and a bad one refuses the download
        // before the URL is resolved.
        if (!isValidFileNameText(request.defaultName))
            return false;
    }
    UrlResolution resolved;
    resolveURLOf(m_player, resolved, text, context);
    request.url = resolved.url();
    if (securityOf(m_player).classifyNavigationURL(request.url, context, 1, false) != 1) {
        transfer.reportSecurityError();
        return false;
    }
    transfer.setCancelled(false);
    // Empty postData counts as none, so hasBody is set only when there is something to send.
    if (transfer.postData() && !transfer.postData()->empty()) {
        request.body = *transfer.postData();
        request.hasBody = true;
    }
    request.context = context;
    // Any result but kStarted becomes false, so script code does not learn the reason from the
    // answer.
    return FileReferenceManager::of(m_player).startDownload(&transfer, request) == FileReferenceManager::kStarted;
}

void LegacyFileReferenceClasses::readProperty(NativeCall& call, LegacyFileTransfer& transfer)
{
    ScriptHeap& heap = call.heap;
    switch (call.id) {
    case kName:
        call.result = transfer.hasPath() ? heap.string(transfer.name()) : ScriptAtom::null();
        return;
    case kPostData:
        call.result = textOrNull(heap, transfer.postData());
        return;
    case kSetPostData: {
        const ScriptAtom value = call.arg(0);
        // Undefined, null, empty text and the text "null" are ignored: the earlier postData stays,
        // and an assignment cannot clear it.
        if (value.isUndefined() || value.isNull())
            return;
        std::string text = legacy::atomToCString(value);
        if (!text.empty() && text != "null")
            transfer.setPostData(std::move(text));
        return;
    }
    default:
        break;
    }
    // The others read the file.
    call.result = ScriptAtom::null();
    // Without a chosen file each of these properties reads as null, which is also the answer when
    // a file query below fails.
    if (!transfer.hasPath())
        return;
    const platform::CTFileManager& files = globalsOf(m_player).fileManager();
    switch (call.id) {
    case kType:
        call.result = textOrNull(heap, transfer.extension());
        return;
    case kSize: {
        uint64_t size = 0;
        if (files.getSize(transfer.path(), size))
            call.result = heap.number(double(size));
        return;
    }
    case kModificationDate:
    case kCreationDate: {
        double created = 0, modified = 0;
        // One query gives both times, and the id picks which of them becomes the Date.
        if (files.getFileTimes(transfer.path(), created, modified))
            call.result = ScriptAtom::object(legacy::makeDateObject(heap, call.id == kCreationDate ? created : modified));
        return;
    }
    case kCreator:
        // Files here carry no creator codes.
        return;
    default:
        return;
    }
}

bool LegacyFileReferenceClasses::browseList(NativeCall& call)
{
    // Made first, so the manager exists even when the browse is then refused.
    FileReferenceManager& manager = FileReferenceManager::of(m_player);
    LegacyObject* list = call.thisObject;
    if (!list)
        return false;
    SecurityContext* context = callerContext();
    if (globalsOf(m_player).settings().localFileReadDisable || uploadSettingsRefuse(m_player, context))
        return false;
    if (securityOf(m_player).allowNetworkingMode() == NetworkingMode::None || !securityOf(m_player).isPrivilegedContext(context))
        return false;
    ScriptAtom files;
    files.setNewArray(call.heap);
    // Replaced before the typelist is checked: a bad typelist answers false but leaves an empty
    // "fileList", while a refusal above leaves the old one as it was.
    list->setMemberByName("fileList", files);
    if (!call.arg(0).isUndefined() && !parseLegacyFileFilters(call.arg(0)))
        return false;
    // Each list has one record, reused by its later browses, so the pointer given to the manager
    // stays the same for that list.
    std::unique_ptr<ListRecord>& record = m_lists[list];
    if (!record)
        record = std::make_unique<ListRecord>(*this, list);
    return manager.browseList(record.get());
}

} // namespace coreplayer
