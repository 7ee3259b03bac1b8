#pragma once
// The older engine's FileReference and FileReferenceList classes over the
// player's FileReferenceManager: `_global.FileReference` and
// `_global.FileReferenceList`, and one native handler for both.
//
// FileReference methods (on its prototype): 0 browse([typelist]),
// 1 upload(url [, uploadDataFieldName [, testUpload]]),
// 2 download(url [, defaultFileName]), 3 cancel; 200 the constructor,
// which gives the object its record (LegacyFileTransfer, kind 44) and
// these native properties (getter, setter): name 300, type 301, size 303,
// modificationDate 304, creationDate 305, creator 307 (read-only), and
// postData 309 / 310. FileReferenceList: the constructor (500) and
// browse([typelist]) (501); the list is a plain object whose "fileList"
// a browse replaces.
//
// Every method takes the caller's security context from the player (the
// content running now, else the root content). A method on an object
// without a record has no result. A method the administrator's settings
// refuse (file references altogether, or both uploads and downloads for
// the caller) answers false, as does any failure; results arrive as calls
// of the object's listener methods (LegacyFileTransfer.h), the list's
// "onSelect" or "onCancel" with the list.

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/NativeClass.h"
#include "legacy/objects/ScriptAtom.h"
#include "player/core/legacy/LegacyObjectFwd.h"
#include "storage/files/script/FileTransferRecord.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace coreplayer {

class CorePlayer;
class LegacyFileTransfer;
class SecurityContext;

struct LegacyFileFilter {
    std::string description;
    std::string extension;
    std::string macType;
};

// A browse's typelist: an array of 1 to 1023 objects, each with a
// non-empty "description" and "extension", and all or none with a
// non-empty "macType". None for any other value.
std::optional<std::vector<LegacyFileFilter>> parseLegacyFileFilters(const legacy::ScriptAtom& typelist);

class LegacyFileReferenceClasses final : public legacy::NativeHandler {
public:
    enum Id : int32_t {
        kBrowse = 0,
        kUpload = 1,
        kDownload = 2,
        kCancel = 3,
        kConstructor = 200,
        kName = 300,
        kType = 301,
        kSize = 303,
        kModificationDate = 304,
        kCreationDate = 305,
        kCreator = 307,
        kPostData = 309,
        kSetPostData = 310,
        kListConstructor = 500,
        kListBrowse = 501,
    };

    // Installs both classes in the player's legacy heap.
    explicit LegacyFileReferenceClasses(CorePlayer& player);
    // The records leave the manager; their objects keep no record.
    ~LegacyFileReferenceClasses();
    LegacyFileReferenceClasses(const LegacyFileReferenceClasses&) = delete;
    LegacyFileReferenceClasses& operator=(const LegacyFileReferenceClasses&) = delete;

    // The record of a FileReference object; null for any other object.
    static LegacyFileTransfer* transferOf(const LegacyObject* object);
    // What the constructor does to 'object'.
    void construct(LegacyObject* object);

    void call(legacy::NativeCall& call) override;

private:
    class ListRecord;

    SecurityContext* callerContext() const;
    void callMethod(legacy::NativeCall& call, LegacyFileTransfer& transfer);
    bool browse(legacy::NativeCall& call, LegacyFileTransfer& transfer, SecurityContext* context);
    bool upload(legacy::NativeCall& call, LegacyFileTransfer& transfer, SecurityContext* context);
    bool download(legacy::NativeCall& call, LegacyFileTransfer& transfer, SecurityContext* context);
    void readProperty(legacy::NativeCall& call, LegacyFileTransfer& transfer);
    bool browseList(legacy::NativeCall& call);

    CorePlayer& m_player;
    legacy::NativeClass m_class;
    legacy::NativeClass m_listClass;
    std::vector<std::unique_ptr<LegacyFileTransfer>> m_transfers;
    std::map<LegacyObject*, std::unique_ptr<ListRecord>> m_lists;
};

} // namespace coreplayer
