#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

// The stop of one conversion, or of one batch or list of them: whoever holds it can end exactly
// that work and nothing else. request() may come from any thread (a signal thread, the progress
// dialog): it sets the flag, which the steps and the interpreter processes of this work look at,
// and calls what was registered to abandon the office's call under way.
class ConversionStop
{
public:
    ConversionStop() = default;
    ConversionStop(const ConversionStop &) = delete;
    ConversionStop &operator=(const ConversionStop &) = delete;

    void request();
    bool isRequested() const { return m_requested.load(); }

    // Called by request(), at once when the stop was requested already; for example the office
    // session's abandon of the call under way. Handlers must be safe from any thread.
    void onRequest(std::function<void()> handler);

private:
    std::atomic<bool> m_requested{false};
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_handlers;
};
