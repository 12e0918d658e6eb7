#pragma once

#include "engine/interpreter/DrawProgram.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class CAPI;
class ConversionStop;

// One interpreter run: what to draw, how, and where.
struct InterpreterRun
{
    // The arguments, the program name first, up to the file to draw.
    QList<QByteArray> arguments;
    // The file to draw. It is opened here and handed to the run, which names it to the
    // interpreter by its descriptor (/proc/self/fd/N): with -dSAFER the interpreter refuses any
    // name with a '|' in it, and no character of this name can then be taken for an option, a pipe
    // or a device.
    QString inputFile;
    // The folder the run works in, where relative output names go; for the same reason only
    // plain names of ours reach the interpreter, whatever the folder is called.
    QString workingFolder;
};

// What became of one interpreter run.
struct InterpreterRunResult
{
    // The run came to its end and said how it went; false when the process died first (a crash
    // of the library) or was ended by a stop.
    bool finished = false;
    // The interpreter's result when finished: 0 or more is success, negative an error code.
    int code = 0;
};

// The arguments, to go right before the file to run, that make the run print PageDoneMark after
// every page it draws and writes, so that the one who waits can count the pages. EndPage runs
// after each page is drawn and before it is written (reason 2 is the device's end, no page).
QList<QByteArray> PageDoneArguments();

// Runs interpreter runs, all at once, each in a process of its own: the drawing program
// slidemint-draw (see DrawProgram.cpp), which loads the library that `interpreter` loaded, makes
// an instance of its own and runs it once. This process only starts, watches and ends them.
//
// A process rather than a thread because a thread cannot be ended: on Linux the library never
// calls its poll callback, so a run stops only between pages, and one page at 600 dpi can take
// half a minute. A process is killed at once, and whatever the library does to its own memory,
// even a crash on a hostile file, ends with it. A program of its own rather than a fork of this
// one because this process has many threads: a fork keeps the locks they held, and the library
// could wait on one of them for ever.
//
// Returns when every run has ended, or, once `stop` is requested (checked before starting and
// then every 100 ms), after killing them all: the results are then not finished. `pageDone` is
// called on this thread for each page any of the runs has drawn. Empty, with `error` set, when a
// process could not be started (no drawing program, one that cannot be run, an input that cannot
// be opened); those already started are then killed.
QList<InterpreterRunResult> RunInterpreterProcesses(const CAPI &interpreter,
                                                    const QList<InterpreterRun> &runs,
                                                    const ConversionStop *stop,
                                                    const std::function<void()> &pageDone,
                                                    QString *error);
// The same with the drawing program at `drawProgram`.
QList<InterpreterRunResult>
RunInterpreterProcesses(const QString &drawProgram, const CAPI &interpreter,
                        const QList<InterpreterRun> &runs, const ConversionStop *stop,
                        const std::function<void()> &pageDone, QString *error);

// The drawing program of the program at `executable`: beside it, as in the build tree, or in
// DrawProgramFolderFromBin seen from its folder, as installed. Empty when neither exists.
QString FindDrawProgram(const QString &executable);
