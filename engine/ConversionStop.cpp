#include "engine/ConversionStop.h"

#include <QFile>

void ConversionStop::request()
{
    std::vector<std::function<void()>> handlers;
    {
        const std::lock_guard lock(m_mutex);
        m_requested = true;
        if (!m_stopFile.isEmpty())
            QFile(m_stopFile).open(QIODevice::WriteOnly);
        handlers = m_handlers;
    }
    for (const auto &handler : handlers)
        handler();
}

void ConversionStop::setStopFile(const QString &path)
{
    const std::lock_guard lock(m_mutex);
    m_stopFile = path;
    if (m_requested && !path.isEmpty())
        QFile(path).open(QIODevice::WriteOnly);
}

QString ConversionStop::stopFile() const
{
    const std::lock_guard lock(m_mutex);
    return m_stopFile;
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
