/*
 * Sets the stop flag and runs the registered handlers. The handlers are called on a copy, outside
 * the mutex, so a handler that registers another does not block on the lock.
 */
#include "engine/ConversionStop.h"

void ConversionStop::request()
{
    std::vector<std::function<void()>> handlers;
    {
        const std::lock_guard lock(m_mutex);
        m_requested = true;
        handlers = m_handlers;
    }
    for (const auto &handler : handlers)
        handler();
}

void ConversionStop::onRequest(std::function<void()> handler)
{
    bool already = false;
    {
        const std::lock_guard lock(m_mutex);
        m_handlers.push_back(handler);
        already = m_requested;
    }
    if (already)
        handler();
}
