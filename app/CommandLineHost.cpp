#include "app/CommandLineHost.h"

#include <QDate>

CommandLineHost::CommandLineHost()
{
    // The daily log, dated once at start: a run past midnight keeps its day's file.
    m_log.SwitchLog(
        CConversionLog::DailyLogPath(CConversionLog::LogFolder(), QDate::currentDate()));
}
