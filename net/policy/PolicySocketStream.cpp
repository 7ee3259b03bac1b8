/*
 * Drives one socket policy fetch from connection to a single report back to the manager. Data goes
 * into the answer buffer until it is complete, rejected or cut off by the close. Each ending sets
 * the finished flag and detaches from the file before reporting, so later callbacks find nothing
 * to do.
 */
#include "net/policy/PolicySocketStream.h"

#include "player/core/url/UrlText.h"
#include "net/policy/PolicyFile.h"
#include "net/policy/PolicyFileManager.h"

#include <string_view>

namespace coreplayer {

PolicySocketStream::PolicySocketStream(CorePlayer* player, PolicyFileManager& manager, PolicyFile& file)
    : TLSSocketStream(player, startsWithNoCase(file.finalUrl, "tlssocket://"))
    , m_manager(&manager)
    , m_file(&file)
    , m_answer([&file](std::string_view text) { return file.looksLikePolicy(text); })
{
    // Lets the manager's tick reach this stream to abandon it on a time-out.
    file.connection = this;
}

PolicySocketStream::~PolicySocketStream()
{
    if (PolicyFile* file = m_file) {
        // Detaching precedes the report, so the file no longer points at this dying object when
        // the manager handles it.
        detach();
        if (file->state == PolicyFile::State::Fetching && m_manager)
            m_manager->onSocketPolicyDone(*file, false, {});
    }
}

void PolicySocketStream::detach()
{
    // The file's pointer is cleared only if it still names this stream, leaving any other
    // connection alone.
    if (m_file && m_file->connection == this)
        m_file->connection = nullptr;
    m_file = nullptr;
}

void PolicySocketStream::release()
{
    detach();
    close();
    if (!cancelled())
        cancelAndRelease();
}

void PolicySocketStream::fail()
{
    // Set first, so callbacks arriving during the report or the close return early.
    m_finished = true;
    if (PolicyFile* file = m_file) {
        detach();
        m_manager->onSocketPolicyDone(*file, false, {});
    }
    release();
}

void PolicySocketStream::abandon()
{
    if (m_finished)
        return;
    m_failed = true;
    fail();
}

void PolicySocketStream::onConnect(bool failed)
{
    if (m_finished)
        return;
    if (failed || !m_file) {
        fail();
        return;
    }
    m_manager->onSocketPolicyConnected(*m_file);
    // Checked again because the report just made may have detached the file.
    if (m_file)
        write(kRequest, sizeof kRequest);
}

void PolicySocketStream::onData(int32_t error, const uint8_t* bytes, uint32_t length)
{
    if (m_finished || !m_file)
        return;
    if (error) {
        m_failed = true;
    } else {
        switch (m_answer.append(bytes, length)) {
        case PolicyAnswer::Outcome::More:
            return;
        case PolicyAnswer::Outcome::Complete:
            close();
            // Called directly to report the answer; if close() already led here, the finished flag
            // makes it a no-op.
            onClose();
            release();
            return;
        case PolicyAnswer::Outcome::TooBig:
            // Stored before fail(), which drops the file pointer.
            m_file->failureReason = 1;
            m_failed = true;
            break;
        case PolicyAnswer::Outcome::NotPolicy:
            m_file->failureReason = 2;
            m_failed = true;
            break;
        case PolicyAnswer::Outcome::NoMemory:
            m_failed = true;
            break;
        }
    }
    fail();
}

void PolicySocketStream::onClose()
{
    if (m_finished || !m_file)
        return;
    m_finished = true;
    PolicyFile* file = m_file;
    detach();
    // No byte at all is a failure; an answer that ends with the connection counts.
    if (m_answer.empty())
        m_manager->onSocketPolicyDone(*file, false, {});
    else
        m_manager->onSocketPolicyDone(*file, !m_failed, m_answer.text());
}

} // namespace coreplayer
