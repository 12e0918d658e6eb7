#pragma once

// What Slidemint and its drawing program, slidemint-draw, agree on. The program runs the
// interpreter library once, in a process of its own, for one interpreter run (see
// InterpreterProcess). This header is shared by both sides and needs nothing but the language:
// the program is built without Qt so that it starts fast.

// The drawing program's file name. It lies beside slidemk in the build tree, and in
// DrawProgramFolderFromBin seen from slidemk's folder once installed.
inline constexpr char DrawProgramName[] = "slidemint-draw";
inline constexpr char DrawProgramFolderFromBin[] = "../libexec/slidemint";

// The drawing program's arguments, after its own name; the interpreter's arguments follow them,
// from the interpreter's program name on.
enum DrawArgument {
    // The interpreter library's file, exactly as the parent loaded it.
    DrawLibraryArgument = 1,
    // How the interpreter's arguments are encoded: DrawUtf8Arguments or DrawNativeArguments.
    DrawEncodingArgument,
    // The descriptor of the pipe that the program reports on.
    DrawPipeArgument,
    // The descriptor of the file to draw, which the interpreter's last argument names as
    // /proc/self/fd/N.
    DrawInputArgument,
    // The id of the process that started the program.
    DrawParentArgument,
    // The folder the run works in, where relative output names go.
    DrawFolderArgument,
    DrawInterpreterArguments
};
inline constexpr char DrawUtf8Arguments[] = "utf8";
inline constexpr char DrawNativeArguments[] = "native";

// What the program writes to its pipe: PageDoneMark for each page drawn, and at its end
// DrawResultMark followed by the run's result, an int in this machine's order.
inline constexpr char PageDoneMark = '\001';
inline constexpr char DrawResultMark = '\002';
inline constexpr int DrawResultRecordSize = 1 + sizeof(int);

// Ghostscript's result codes that callers tell apart.
inline constexpr int InterpreterFatal = -100;
inline constexpr int InterpreterQuit = -101;
