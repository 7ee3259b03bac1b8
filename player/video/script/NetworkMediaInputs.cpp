/*
 * Blocks each media open until the URL has been judged on another thread. open() walks a URL and
 * its redirect targets, and for each one permitted() queues a shared Question and sleeps on it.
 * service() hands queued questions to the stream, whose callback wakes the sleeper through
 * decide(). m_lock guards the queue and the sent marks, each question's own lock guards its
 * answer, and the two are never held together.
 */
#include "player/video/script/NetworkMediaInputs.h"

#include "media/stream/core/PlatformVideoSurface.h"
#include "player/core/streams/RedirectChain.h"
#include "player/core/url/UrlResolution.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace coreplayer {

// Shared ownership matters here: the stream's callback may still hold a question after permitted()
// has timed out and returned.
struct NetworkMediaInputs::Question {
    std::string url;
    std::mutex lock;
    std::condition_variable answered;
    bool decided = false;
    bool allowed = false;
    // Put to the stream (under the owner's lock).
    bool sent = false;

    // The first decision stands. A later one, such as an answer after closeAll(), changes nothing
    // and wakes nobody.
    void decide(bool allow)
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            if (decided)
                return;
            decided = true;
            allowed = allow;
        }
        answered.notify_all();
    }
};

bool NetworkMediaInputs::permitted(const std::string& url)
{
    auto question = std::make_shared<Question>();
    question->url = url;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_pending.push_back(question);
    }
    bool allowed = false;
    {
        std::unique_lock<std::mutex> hold(question->lock);
        // The predicate covers an answer given before the wait begins, as well as spurious
        // wakeups.
        question->answered.wait_for(hold, std::chrono::milliseconds(kDecisionWaitMs), [&] { return question->decided; });
        allowed = question->decided && question->allowed;
        // No answer in time counts as a refusal, whatever comes later.
        question->decided = true;
    }
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Finds nothing when closeAll() has already emptied the list, which is harmless.
        std::erase(m_pending, question);
    }
    return allowed;
}

std::unique_ptr<platform::MediaInput> NetworkMediaInputs::open(const std::string& url)
{
    const UrlResolution first(url);
    RedirectChain chain(first, first);
    UrlResolution current = first;
    for (;;) {
        if (!permitted(current.url()))
            return nullptr;
        std::unique_ptr<platform::MediaInput> input = m_http.open(current.url());
        if (!input)
            return nullptr;
        const std::string location = m_http.redirection(*input);
        // An empty location means this input is the final one. Otherwise it is released at the end
        // of the pass, before the target is opened.
        if (location.empty())
            return input;
        UrlResolution next;
        next.set(location, &current);
        if (chain.admit(next, true) != RedirectVerdict::Follow)
            return nullptr;
        current = next;
    }
}

void NetworkMediaInputs::service(media::stream::PlatformVideoStream* stream)
{
    std::vector<std::shared_ptr<Question>> asked;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // A question stays listed until its open() collects the answer, so the sent mark keeps
        // later frames from asking it again.
        for (const std::shared_ptr<Question>& question : m_pending)
            if (!std::exchange(question->sent, true))
                asked.push_back(question);
    }
    // Asked outside m_lock, so open() can queue or remove questions meanwhile.
    for (const std::shared_ptr<Question>& question : asked) {
        if (!stream)
            question->decide(false);
        else
            stream->platformRequestPermission(question->url, [question](bool allowed) { question->decide(allowed); });
    }
}

void NetworkMediaInputs::closeAll()
{
    std::vector<std::shared_ptr<Question>> asked;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        asked.swap(m_pending);
    }
    for (const std::shared_ptr<Question>& question : asked)
        question->decide(false);
    m_http.closeAll();
}

} // namespace coreplayer
