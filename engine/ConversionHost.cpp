#include "engine/ConversionHost.h"

#include "engine/ConversionStop.h"
#include "engine/interpreter/RenderPrintFile.h"

QStringList ConversionHost::renderPrintFile(const RenderJob &job, QString *error)
{
    return RenderPrintFile(job, error);
}

void ConversionHost::stopWorkUnderWay()
{
    const std::lock_guard lock(m_stopMutex);
    if (m_stopUnderWay)
        m_stopUnderWay->request();
}

void ConversionHost::setStopUnderWay(ConversionStop *stop)
{
    const std::lock_guard lock(m_stopMutex);
    m_stopUnderWay = stop;
}
