#pragma once

#include "platform/DesktopLauncher.h"
#include "platform/UserPrompt.h"

#include <QPointer>
#include <QWidget>

// Message boxes for the window. A box asked for from a worker thread is shown on the GUI thread
// while the worker waits, so widgets are only ever touched on the GUI thread.
class GuiPrompt : public platform::UserPrompt
{
public:
    // The window that owns the boxes; none gives boxes without an owner.
    void setOwner(QWidget *owner) { m_owner = owner; }
    platform::PromptAnswer ask(const platform::PromptRequest &request) override;

private:
    platform::PromptAnswer showOnGuiThread(const platform::PromptRequest &request);

    QPointer<QWidget> m_owner;
};

// Opens addresses and folders through QDesktopServices.
class QtDesktopLauncher : public platform::DesktopLauncher
{
public:
    bool openUrl(const QUrl &url) override;
};
