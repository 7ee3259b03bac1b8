#pragma once
// The scope every piece of GL work of the 3D context runs in. It shares
// the host's GL context with the 2D plane: the host's ownership record
// says who used the context last, so a scope knows whether the GL state it
// cached is still what GL holds (a clean scope) or was touched by someone
// else since (a dirty one, after which every cache is reset).

#include <cstdint>
#include <mutex>

namespace render {

class Context3DEnvironment;

// Who used the shared GL context last: {kind, owner}, under its section.
struct GLOwnershipRecord {
    std::mutex section;
    int32_t kind = 0;
    const void* owner = nullptr;
};

namespace GLScopeKind {
constexpr int32_t kReadBack = 4;
constexpr int32_t kDrawing = 5;
constexpr int32_t kResourceWork = 6;
constexpr int32_t kTeardown = 10;
// Enters without changing the owner.
constexpr int32_t kKeepOwner = 21;
// As the partner kind: there is no partner.
constexpr int32_t kNoPartner = 22;
} // namespace GLScopeKind

// Whether the application may use the GPU now (it may not in the
// background), and the script call in progress, if any.
class ApplicationActivity {
public:
    virtual bool playerActive() const = 0;
    // The environment of the script call in progress; null outside one.
    virtual Context3DEnvironment* currentScriptEnvironment() const = 0;

protected:
    ~ApplicationActivity() = default;
};

// What a scope needs of the plane that owns the GL context.
class GLContextHost {
public:
    // Takes the plane for GL work; false when it cannot be taken.
    virtual bool lock() = 0;
    virtual void unlock() = 0;
    virtual GLOwnershipRecord& ownershipRecord() = 0;
    // Makes the plane's context current; 'dirty' also tells the 2D
    // renderer that its cached GL state is gone.
    virtual bool makeCurrent(bool dirty) = 0;
    virtual void releaseCurrent() = 0;
    // The application's main player; null without one.
    virtual const ApplicationActivity* activity() const = 0;

protected:
    ~GLContextHost() = default;
};

class GLContextScope {
public:
    // Enters: an inactive application fails the scope at once, raising
    // 3768 when a script call is current. 'cleanValue' is the dirty flag
    // of a scope that follows its own kind and owner (or its partner's).
    // A scope that lets go of GL objects passes 'mayRaise' false: it runs
    // in destructors and teardown, where a script error cannot leave.
    GLContextScope(GLContextHost& host, int32_t kind, const void* owner, int32_t partnerKind, const void* partnerOwner,
                   bool cleanValue, bool mayRaise = true);
    ~GLContextScope();
    GLContextScope(const GLContextScope&) = delete;
    GLContextScope& operator=(const GLContextScope&) = delete;

    // Whether the work may run.
    bool entered() const { return m_entered; }
    bool dirty() const { return m_dirty; }

    // The error raised when the 3D context is used in the background.
    static constexpr int32_t kBackgroundUseError = 3768;

private:
    GLContextHost& m_host;
    std::unique_lock<std::mutex> m_record;
    bool m_locked = false;
    bool m_current = false;
    bool m_entered = false;
    bool m_dirty = false;
};

} // namespace render
