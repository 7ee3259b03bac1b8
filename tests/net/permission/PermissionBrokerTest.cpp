// The permission broker over a real player's URL security check: what is
// answered at once, what waits for the frame's run, what waits for a
// policy file (a decider that keeps the requests stands in for the
// manager's wait), cancelling, and the delivery of policy responses.

#include "net/permission/FindBytes.h"
#include "net/permission/NetworkCallbackList.h"
#include "net/permission/UrlPermissionBroker.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/streams/HttpHeaders.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace coreplayer {
namespace {

using test::PlayerFixture;

struct Answer final : PermissionCallback {
    void decide(bool allowed) override { answers.push_back(allowed); }
    std::vector<bool> answers;
};

// Keeps every request it is asked about, as the manager does while the
// policy file is fetched.
struct KeepingDecider final : PolicyFileDecider {
    int decide(std::unique_ptr<CrossDomainRequest>& request) override
    {
        kept.push_back(std::move(request));
        return 3;
    }
    std::vector<std::unique_ptr<CrossDomainRequest>> kept;
};

struct Delivered {
    std::string url, finalUrl, body, contentType;
    bool succeeded;
};

class PermissionBroker : public ::testing::Test {
protected:
    PermissionBroker()
    {
        player = fixture.makePlayer();
        player->rootMovie().version = 10;
        player->security().setPolicyFileDecider(&decider);
        requester = player->security().securityContexts().getContextForContent(
            UrlResolution("http://home.example/m.qvx"), 10, true, 1, nullptr, false, nullptr, true);
        broker = std::make_unique<UrlPermissionBroker>(player->security(), callbacks,
            [this](const std::string& url, const std::string& finalUrl, bool succeeded, std::string_view body,
                const HttpHeaders* headers) {
                Delivered d { url, finalUrl, std::string(body), "", succeeded };
                if (headers)
                    headers->getValue("Content-Type", d.contentType);
                delivered.push_back(d);
            });
        broker->setRequestingContext(requester);
    }
    ~PermissionBroker() override
    {
        broker.reset();
        decider.kept.clear();
        player->security().setPolicyFileDecider(nullptr);
        delete player;
    }

    PlayerFixture fixture;
    TestPlayer* player = nullptr;
    KeepingDecider decider;
    NetworkCallbackList callbacks;
    std::unique_ptr<UrlPermissionBroker> broker;
    SecurityContext* requester = nullptr;
    std::vector<Delivered> delivered;
};

TEST_F(PermissionBroker, AnswersAtOnceOnlyWhenClosingWaivedOrWithoutContext)
{
    // A same-domain question waits for the frame's run and is then allowed.
    auto same = std::make_shared<Answer>();
    broker->requestPermission("http://home.example/data.kmx", same);
    EXPECT_TRUE(same->answers.empty());
    EXPECT_EQ(broker->queuedCount(), 1u);
    EXPECT_FALSE(callbacks.runAll());
    EXPECT_EQ(same->answers, std::vector<bool> { true });
    EXPECT_EQ(broker->queuedCount() + broker->pendingCount(), 0u);

    // Waived checks allow at once, even across domains.
    broker->setChecksWaived(true);
    auto waived = std::make_shared<Answer>();
    broker->requestPermission("http://elsewhere.example/x", waived);
    EXPECT_EQ(waived->answers, std::vector<bool> { true });
    broker->setChecksWaived(false);

    // No requesting context: refused at once.
    broker->setRequestingContext(nullptr);
    auto none = std::make_shared<Answer>();
    broker->requestPermission("http://home.example/data.kmx", none);
    EXPECT_EQ(none->answers, std::vector<bool> { false });
    broker->setRequestingContext(requester);

    // While the player closes: refused at once, and the check never runs.
    player->setClosing(true);
    auto closing = std::make_shared<Answer>();
    broker->requestPermission("http://elsewhere.example/x", closing);
    EXPECT_EQ(closing->answers, std::vector<bool> { false });
    broker->process();
    EXPECT_EQ(broker->queuedCount() + broker->pendingCount(), 0u);
    EXPECT_TRUE(decider.kept.empty());
    player->setClosing(false);
}

// Two movies ask in one frame: each question is checked for the movie
// that asked it, not for the last one to set its context.
TEST_F(PermissionBroker, EachQuestionIsCheckedForItsOwnRequester)
{
    SecurityContext* other = player->security().securityContexts().getContextForContent(
        UrlResolution("http://other.example/m.qvx"), 10, true, 1, nullptr, false, nullptr, true);
    ASSERT_TRUE(other);
    auto foreign = std::make_shared<Answer>();
    broker->setRequestingContext(other);
    broker->requestPermission("http://home.example/data.kmx", foreign);
    auto own = std::make_shared<Answer>();
    broker->setRequestingContext(requester);
    broker->requestPermission("http://home.example/data.kmx", own);
    broker->process();
    EXPECT_EQ(own->answers, std::vector<bool> { true });
    // Across domains: it waits for the policy file, asked for other.example.
    EXPECT_TRUE(foreign->answers.empty());
    ASSERT_EQ(decider.kept.size(), 1u);
    EXPECT_EQ(decider.kept[0]->requesterRealUrl, "http://other.example/m.qvx");
}

TEST_F(PermissionBroker, AQuestionWaitingForAPolicyFileIsAnsweredOrCancelled)
{
    auto first = std::make_shared<Answer>();
    auto second = std::make_shared<Answer>();
    broker->requestPermission("http://elsewhere.example/a.kmx", first);
    broker->requestPermission("http://elsewhere.example/b.kmx", second);
    broker->process();
    // Both went to the policy files (newest first) and wait there.
    ASSERT_EQ(decider.kept.size(), 2u);
    EXPECT_EQ(decider.kept[0]->targetURL(), "http://elsewhere.example/b.kmx");
    EXPECT_EQ(broker->pendingCount(), 2u);
    EXPECT_TRUE(first->answers.empty());

    // Cancelled: the late answer reaches no one.
    broker->cancel(second.get());
    EXPECT_EQ(broker->pendingCount(), 1u);
    decider.kept[0]->complete(true);
    EXPECT_TRUE(second->answers.empty());

    decider.kept[1]->complete(false);
    EXPECT_EQ(first->answers, std::vector<bool> { false });
    EXPECT_EQ(broker->pendingCount(), 0u);
    // The broker keeps no reference once answered.
    EXPECT_EQ(first.use_count(), 1);
}

TEST_F(PermissionBroker, AnAnswerAfterTheBrokerHasGoneReachesNoOne)
{
    auto answer = std::make_shared<Answer>();
    broker->requestPermission("http://elsewhere.example/a.kmx", answer);
    broker->process();
    ASSERT_EQ(decider.kept.size(), 1u);
    broker.reset();
    EXPECT_EQ(callbacks.size(), 0u);
    decider.kept[0]->complete(true);
    EXPECT_TRUE(answer->answers.empty());
}

TEST_F(PermissionBroker, PolicyResponsesAreDeliveredOnePerRunWithTheirStatus)
{
    struct Case {
        int32_t status;
        bool succeeded;
        bool expected;
    };
    const Case cases[] = { { 200, true, true }, { 399, true, true }, { 404, true, false }, { 199, true, false },
        { 200, false, false } };
    for (const Case& c : cases) {
        auto response = std::make_unique<PolicyResponse>();
        response->ready = true;
        response->succeeded = c.succeeded;
        response->httpStatus = c.status;
        response->url = "http://elsewhere.example/crossdomain.xml?" + std::to_string(c.status);
        response->body = "<p/>!";
        response->contentType = "text/x-policy";
        broker->addPolicyResponse(std::move(response));
    }
    // One not ready at the head is passed over and stays.
    auto later = std::make_unique<PolicyResponse>();
    later->url = "not ready";
    broker->addPolicyResponse(std::move(later));
    EXPECT_EQ(broker->waitingResponses(), 6u);
    for (size_t run = 0; run < std::size(cases); ++run) {
        broker->process();
        ASSERT_EQ(delivered.size(), run + 1);
        EXPECT_EQ(delivered[run].succeeded, cases[run].expected) << cases[run].status;
        EXPECT_EQ(delivered[run].url,
            "http://elsewhere.example/crossdomain.xml?" + std::to_string(cases[run].status));
        // The last byte is cut to end the text; the content type becomes a header.
        EXPECT_EQ(delivered[run].body, "<p/>");
        EXPECT_EQ(delivered[run].contentType, "text/x-policy");
    }
    broker->process();
    EXPECT_EQ(delivered.size(), std::size(cases));
    EXPECT_EQ(broker->waitingResponses(), 1u);
}

TEST(FindBytes, FindsTextsWithinTheRangeOnly)
{
    const char* data = "abcKMXdef";
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    struct Case {
        int64_t length;
        const char* text;
        bool found;
    } cases[] = {
        { 9, "KMX", true },
        { 6, "KMX", true },   // ends at the range's last byte
        { 5, "KMX", false },  // one byte short
        { 9, "def", true },
        { 9, "xyz", false },
        { 9, "", true },
        { 0, "", false },
        { -1, "a", false },
        { 2, "abc", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(findBytes(bytes, c.length, c.text), c.found) << c.length << " '" << c.text << "'";
}

} // namespace
} // namespace coreplayer
