#include "app/CommandLineHost.h"

#include <QDate>

// The daily log, dated once at start: a run past midnight keeps its day's file.
CommandLineHost::CommandLineHost()
    : m_log(CConversionLog::DailyLogPath(CConversionLog::LogFolder(), QDate::currentDate()), false)
{}
