// The GL context scope over a plane's ownership record: which sequences of
// users leave a draw clean, what the record holds afterwards, what the
// host is asked, and the refusals of a plane that cannot be taken, a
// context that cannot be made current and an application in the
// background.

#include "render/3d/gl/GLContextScope.h"
#include "tests/render/3d/support/RaisingEnvironment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace render {
namespace {

// Runs GLContextScope against a fake host that is both the context host and the activity source,
// and judges it by three results: the scope's entered() and dirty(), the ownership record left in
// the host, and a text log of the calls the host received. The record outlives each scope and
// decides whether the next one is clean, so every scenario starts from a fresh ScopeHost and its
// order of uses matters. Uses are described by constants and run through enter(), which expects
// entry to succeed; the refusal tests construct the scope directly.
class ScopeHost final : public GLContextHost, public ApplicationActivity {
public:
    bool lock() override
    {
        log.push_back("lock");
        return lockable;
    }
    void unlock() override { log.push_back("unlock"); }
    GLOwnershipRecord& ownershipRecord() override
    {
        // The section is held for the whole scope.
        EXPECT_TRUE(record.section.try_lock());
        // Undoes the probe's own try_lock, so the section is left as the scope had it.
        record.section.unlock();
        return record;
    }
    bool makeCurrent(bool dirty) override
    {
        // The flag goes into the log text, so one comparison of the log checks both the order of
        // calls and the dirty value passed.
        log.push_back(dirty ? "current dirty" : "current clean");
        return currentable;
    }
    void releaseCurrent() override { log.push_back("release"); }
    // Null stands for a host without a player; playerActive() is then out of reach, and the
    // background table expects entry even with active false.
    const ApplicationActivity* activity() const override { return hasPlayer ? this : nullptr; }
    bool playerActive() const override { return active; }
    Context3DEnvironment* currentScriptEnvironment() const override { return scriptCall ? &environment : nullptr; }

    GLOwnershipRecord record;
    std::vector<std::string> log;
    bool lockable = true;
    bool currentable = true;
    bool hasPlayer = true;
    bool active = true;
    bool scriptCall = false;
    mutable test::RaisingEnvironment environment;
};

// Only the addresses are used, as owner identities; the values are never read.
int contextA, contextB, plane;

// The arguments of one scope: who enters, and the partner kind and owner that go with it. Drawing
// and resource work of the same context name each other as partners, which is how work after a
// draw can leave that draw's record standing.
struct Use {
    int32_t kind;
    const void* owner;
    int32_t partnerKind;
    const void* partnerOwner;
};

const Use kDrawA {GLScopeKind::kDrawing, &contextA, GLScopeKind::kResourceWork, &contextA};
const Use kWorkA {GLScopeKind::kResourceWork, &contextA, GLScopeKind::kDrawing, &contextA};
const Use kDrawB {GLScopeKind::kDrawing, &contextB, GLScopeKind::kResourceWork, &contextB};
const Use kDetect {GLScopeKind::kResourceWork, nullptr, GLScopeKind::kNoPartner, nullptr};
const Use kPlane {GLScopeKind::kReadBack, &plane, GLScopeKind::kNoPartner, nullptr};
const Use kKeep {GLScopeKind::kKeepOwner, &plane, GLScopeKind::kNoPartner, nullptr};

// Enters and leaves in one call: the scope is destroyed on return, so only the record and log
// carry over to the next use. 'clean' is the value dirty() gives when the owner is unchanged, so
// passing true makes even a repeated draw report dirty.
bool enter(ScopeHost& host, const Use& use, bool clean = false)
{
    GLContextScope scope(host, use.kind, use.owner, use.partnerKind, use.partnerOwner, clean);
    EXPECT_TRUE(scope.entered());
    return scope.dirty();
}

TEST(GLContextScope, DrawIsCleanOnlyAfterItsOwnDrawingAndTheWorkThatFollowed)
{
    struct Case {
        const char* name;
        std::vector<Use> before;
        Use last;
        bool dirty;
        int32_t recordKind;
        const void* recordOwner;
    };
    // The record kinds are 5 after drawing, 6 after resource work and 4 after the plane. For draw,
    // plane, work, draw the record goes 5, 4, 6, 5: the last draw finds 6 and is dirty, and one
    // more draw finds 5 and is clean.
    const Case cases[] = {
        {"first draw after detection", {kDetect}, kDrawA, true, 5, &contextA},
        {"second draw", {kDetect, kDrawA}, kDrawA, false, 5, &contextA},
        {"draw after own work after drawing", {kDrawA, kWorkA, kWorkA}, kDrawA, false, 5, &contextA},
        {"own work after drawing keeps drawing", {kDrawA}, kWorkA, true, 5, &contextA},
        {"draw after the plane", {kDrawA, kPlane}, kDrawA, true, 5, &contextA},
        {"own work after the plane, then a draw", {kDrawA, kPlane, kWorkA}, kDrawA, true, 5, &contextA},
        {"the draw after that is clean", {kDrawA, kPlane, kWorkA, kDrawA}, kDrawA, false, 5, &contextA},
        {"another context drew", {kDrawA, kDrawB}, kDrawA, true, 5, &contextA},
        {"work after the plane records itself", {kPlane}, kWorkA, true, 6, &contextA},
        {"plane records itself", {kDrawA}, kPlane, true, 4, &plane},
        {"keep-owner entry leaves the record", {kDrawA}, kKeep, true, 5, &contextA},
        {"draw after a keep-owner entry", {kDrawA, kKeep}, kDrawA, false, 5, &contextA},
    };
    for (const Case& c : cases) {
        ScopeHost host;
        for (const Use& use : c.before)
            enter(host, use);
        // The record is compared after the scope has ended, so these checks cover what the next
        // user will find.
        EXPECT_EQ(enter(host, c.last), c.dirty) << c.name;
        EXPECT_EQ(host.record.kind, c.recordKind) << c.name;
        EXPECT_EQ(host.record.owner, c.recordOwner) << c.name;
    }
}

TEST(GLContextScope, CleanValueAppliesOnlyWhenTheOwnerIsUnchanged)
{
    ScopeHost host;
    enter(host, kDrawA);
    EXPECT_TRUE(enter(host, kDrawA, true));
    // The plane differs from the recorded drawing owner, so the false passed in is overridden; the
    // draw after it is dirty for the same reason.
    EXPECT_TRUE(enter(host, kPlane, false));
    EXPECT_TRUE(enter(host, kDrawA, false));
}

TEST(GLContextScope, MakesCurrentWithTheDirtyFlagAndLeavesInReverse)
{
    ScopeHost host;
    enter(host, kDrawA);
    enter(host, kDrawA);
    const std::vector<std::string> expected {"lock", "current dirty", "release", "unlock",
                                             "lock", "current clean", "release", "unlock"};
    EXPECT_EQ(host.log, expected);
    EXPECT_TRUE(host.record.section.try_lock());
    host.record.section.unlock();
}

TEST(GLContextScope, FailsWithoutThePlaneOrItsContext)
{
    ScopeHost unlockable;
    unlockable.lockable = false;
    {
        // Here lock() returns false, so the log must stop at its first entry.
        GLContextScope scope(unlockable, kDrawA.kind, kDrawA.owner, kDrawA.partnerKind, kDrawA.partnerOwner, false);
        EXPECT_FALSE(scope.entered());
    }
    // Never made current, never unlocked; the record still changed hands.
    EXPECT_EQ(unlockable.log, std::vector<std::string> {"lock"});
    EXPECT_EQ(unlockable.record.owner, &contextA);

    ScopeHost lost;
    lost.currentable = false;
    {
        GLContextScope scope(lost, kDrawA.kind, kDrawA.owner, kDrawA.partnerKind, kDrawA.partnerOwner, false);
        EXPECT_FALSE(scope.entered());
    }
    // There is no "release" because the context never became current, but the plane was locked and
    // so must be unlocked.
    EXPECT_EQ(lost.log, (std::vector<std::string> {"lock", "current dirty", "unlock"}));
}

TEST(GLContextScope, BackgroundUseFailsAndRaisesOnlyDuringAScriptCall)
{
    struct Case {
        bool hasPlayer, active, scriptCall;
        bool entered;
        const char* raised;
    };
    // Only a present, inactive player refuses entry; the script call merely decides whether that
    // refusal also raises.
    const Case cases[] = {
        {true, true, true, true, ""},
        {true, false, false, false, ""},
        {true, false, true, false, "3768"},
        {false, false, true, true, ""},
    };
    for (const Case& c : cases) {
        ScopeHost host;
        host.hasPlayer = c.hasPlayer;
        host.active = c.active;
        host.scriptCall = c.scriptCall;
        // Stays false if a raise leaves the lambda before the assignment.
        bool entered = false;
        const std::string raised = test::raisedText([&] {
            GLContextScope scope(host, kDrawA.kind, kDrawA.owner, kDrawA.partnerKind, kDrawA.partnerOwner, false);
            entered = scope.entered();
        });
        // The three flags print as digits, so the third row is labelled 101.
        EXPECT_EQ(entered, c.entered) << c.hasPlayer << c.active << c.scriptCall;
        EXPECT_EQ(raised, c.raised) << c.hasPlayer << c.active << c.scriptCall;
        if (!c.entered) {
            EXPECT_TRUE(host.log.empty()) << "the plane is not taken in the background";
        }
        // A background refusal leaves the record without an owner, unlike a failed lock, after
        // which the record already names the new owner.
        EXPECT_EQ(host.record.owner, c.entered ? &contextA : nullptr);
    }
}

} // namespace
} // namespace render
