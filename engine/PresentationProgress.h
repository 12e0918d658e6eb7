#pragma once

#include <QString>

// How far the conversion of one presentation has come, for a user who waits for it: the office
// printing it, then the pages rendered. The command line draws it on a terminal. Called on the
// converting thread.
class PresentationProgress
{
public:
    virtual ~PresentationProgress() = default;

    virtual void printing(const QString &sourcePath) = 0;
    // `total` is 0 when the number of pages is not known.
    virtual void pagesRendered(int done, int total) = 0;
    // The presentation is done with, converted or not.
    virtual void finished() = 0;
};
