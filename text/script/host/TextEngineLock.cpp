#include "text/script/host/TextEngineLock.h"

#include "base/FatalStop.h"

namespace coreplayer::textengine {

TextEngineLock::TextEngineLock()
{
    pthread_mutex_init(&m_mutex, nullptr);
    pthread_cond_init(&m_condition, nullptr);
}

TextEngineLock::~TextEngineLock()
{
    pthread_cond_destroy(&m_condition);
    pthread_mutex_destroy(&m_mutex);
}

void TextEngineLock::acquire(uint8_t& holder, bool tryOnly)
{
    pthread_mutex_lock(&m_mutex);
    holder = 0;
    // A try-only acquire never waits, so it may come from the holder too
    // (an abort inside the engine); a waiting one from the holder never ends.
    if (m_busy && tryOnly) {
        pthread_mutex_unlock(&m_mutex);
        return;
    }
    if (m_busy && pthread_equal(m_owner, pthread_self()))
        base::fatalStopWithMessage("The text engine lock was acquired again by the thread that holds it.");
    while (m_busy)
        pthread_cond_wait(&m_condition, &m_mutex);
    m_busy = true;
    m_owner = pthread_self();
    holder = 1;
    pthread_mutex_unlock(&m_mutex);
}

void TextEngineLock::release(uint8_t& holder)
{
    if (holder != 1)
        return;
    pthread_mutex_lock(&m_mutex);
    m_busy = false;
    m_owner = pthread_t {};
    pthread_cond_signal(&m_condition);
    holder = 0;
    pthread_mutex_unlock(&m_mutex);
}

bool TextEngineLock::busy()
{
    pthread_mutex_lock(&m_mutex);
    const bool held = m_busy;
    pthread_mutex_unlock(&m_mutex);
    return held;
}

TextEngineLock& textEngineLock()
{
    static TextEngineLock lock;
    return lock;
}

} // namespace coreplayer::textengine
