#pragma once

#include "engine/ConversionHost.h"
#include "log/CConversionLog.h"

// The conversion host of a command-line run: the office connection and the day's log, without a
// window.
class CommandLineHost : public ConversionHost
{
public:
    CommandLineHost();
    CConversionLog *conversionLog() override { return &m_log; }

private:
    CConversionLog m_log;
};
