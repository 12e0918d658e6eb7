#pragma once

#include "engine/ListConversion.h"

struct ProgressThreadData;

// The list conversion's view of the progress dialog: reports go to the dialog as sent messages
// (the worker waits while the GUI thread shows them) and the stop request is the dialog's flag.
class ProgressThreadReporter : public ListProgress
{
public:
    explicit ProgressThreadReporter(ProgressThreadData &data)
        : m_data(data)
    {}

    bool canReport() const override;
    bool stopRequested() const override;
    void setPercent(int percent) override;
    void setText(const QString &text) override;
    void statusChanged() override;

private:
    ProgressThreadData &m_data;
};
