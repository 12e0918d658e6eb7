#pragma once

#include "platform/automation/Automation.h"

#include <memory>

namespace platform::office {

// The source named by every automation error of the bridge.
inline const QString BridgeErrorSource = QStringLiteral("LibreOffice");

// Starts an office and gives its application object; null when the office cannot be started
// (the automation layer then reports that the server cannot be created).
std::shared_ptr<automation::DispatchObject> CreatePowerPointApplication();

} // namespace platform::office
