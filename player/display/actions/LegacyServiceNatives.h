#pragma once
// The older content's service classes:
//   15   index 0 (URL): asks whether the running context may reach the URL;
//        the answer arrives later as "onResolveSuccess" or
//        "onResolveFailure" (the URL its argument) on the calling object,
//        which is held weakly: an object gone by then hears nothing.
//   1066 index 0 (text): hands the text to the platform's text hook
//        (nothing on this platform) for privileged content; other content
//        gets player message 101.
//   2198 index 101: for the version-independent realm, whether the
//        platform resolves URLs for the player (Boolean).
//   2401 index 206 keeps the cross-domain cache within its limit, 207 its
//        disk usage in bytes; for the version-independent realm only.
// Anything else does nothing.

#include "legacy/objects/NativeCalls.h"

#include <string>

namespace legacy {
class NativeCallPath;
struct ScriptObjectHandle;
}

namespace coreplayer {

class CorePlayer;
class SecurityContext;

class LegacyServiceNatives final : public legacy::NativeHandler {
public:
    static constexpr uint32_t kPermissionClass = 15;
    static constexpr uint32_t kPlatformTextClass = 1066;
    static constexpr uint32_t kURLTestClass = 2198;
    static constexpr uint32_t kCacheClass = 2401;

    LegacyServiceNatives(CorePlayer& player, legacy::NativeCallPath& path, uint32_t classId)
        : m_player(player), m_path(path), m_classId(classId) { }
    void call(legacy::NativeCall& call) override;

    // The end of a permission check: the method of the verdict on the
    // object behind 'handle', with 'context' current, when it still lives.
    static void permissionChecked(CorePlayer& player, legacy::NativeCallPath& path, SecurityContext* context,
                                  legacy::ScriptObjectHandle* handle, const std::string& url, bool allowed);

private:
    void checkPermission(legacy::NativeCall& call);
    // The running context when it is of the version-independent realm.
    SecurityContext* trustedContext() const;

    CorePlayer& m_player;
    legacy::NativeCallPath& m_path;
    uint32_t m_classId;
};

} // namespace coreplayer
