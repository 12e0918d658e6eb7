/*
 * Connects the office bridge to the automation layer: a factory under powerpoint::ProgrammaticId
 * and the abandon handler that AbandonCurrentCall invokes.
 */
#include "platform/office/OfficeBridge.h"

#include "platform/automation/Automation.h"
#include "platform/office/OfficeInstance.h"
#include "platform/office/PowerPointAutomation.h"
#include "platform/office/PowerPointServer.h"

void RegisterOfficeBridge()
{
    // Each create call makes a new application object; calling this again replaces any earlier
    // factory under that name.
    platform::automation::ServerRegistry::registerServer(
        powerpoint::ProgrammaticId, [] { return platform::office::CreatePowerPointApplication(); });
    // The progress dialog's Stop reaches the bridge through the automation layer.
    platform::automation::setAbandonHandler(AbandonOfficeJob);
}

void AbandonOfficeJob()
{
    platform::office::AbandonAllOfficeJobs();
}
