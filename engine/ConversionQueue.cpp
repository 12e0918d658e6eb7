/*
 * Holds at most one conversion being drawn on a worker thread. print() runs the office step on the
 * caller's thread. It then has finish() join and report the earlier drawing before starting a new
 * one, so callbacks come in the order given.
 */
#include "engine/ConversionQueue.h"

#include "engine/Conversion.h"

ConversionQueue::ConversionQueue(ConversionHost &host)
    : m_host(host)
{}

ConversionQueue::~ConversionQueue()
{
    finish();
}

void ConversionQueue::print(std::unique_ptr<Conversion> conversion, Finished finished)
{
    const bool printed = conversion->print(m_host);
    // Results go out in order: the conversion before first.
    finish();
    if (!printed) {
        finished(*conversion);
        return;
    }
    m_drawnDestination = conversion->plannedDestination();
    m_drawn = std::move(conversion);
    m_drawnFinished = std::move(finished);
    // The thread reads m_drawn, which stays set until finish() has joined it.
    m_thread = std::thread([this] { m_drawn->draw(m_host); });
}

bool ConversionQueue::drawing(const QString &destination) const
{
    return m_drawn && destination == m_drawnDestination;
}

void ConversionQueue::finish()
{
    if (!m_drawn)
        return;
    m_thread.join();
    const std::unique_ptr<Conversion> drawn = std::move(m_drawn);
    m_drawnFinished(*drawn);
    m_drawnFinished = nullptr;
    m_drawnDestination.clear();
}
