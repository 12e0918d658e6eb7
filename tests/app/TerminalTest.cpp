// slidemk on a pseudo-terminal with a display, as in a desktop's terminal window: what a box
// would show is printed, nothing waits for a click, and the progress line keeps to one line.

#include "platform/PlatformPaths.h"
#include "tests/support/ImageFacts.h"
#include "tests/support/SlidemkProcess.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// An X server of the test's own, on the first free display number.
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        m_server.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s});
        // The number comes once the server accepts clients.
        while (m_server.waitForReadyRead(30000)) {
            m_output += m_server.readAllStandardOutput();
            if (m_output.contains('\n'))
                break;
        }
    }
    ~VirtualDisplay()
    {
        m_server.terminate();
        m_server.waitForFinished();
    }
    // ":<number>", or empty when the server did not start.
    QString name() const
    {
        const QByteArray number = m_output.trimmed();
        return number.isEmpty() ? QString() : u':' + QString::fromLatin1(number);
    }

private:
    QProcess m_server;
    QByteArray m_output;
};

struct TerminalRun
{
    int exitCode = -1; // -1 when it had to be ended
    QByteArray output; // everything written to the terminal, CR LF line ends included
};

// Runs slidemk on a fresh pseudo-terminal of `columns` columns, standard input, output and error
// all on it. A run that still writes nothing after a minute is taken to wait for a click: it is
// ended and reported with -1.
TerminalRun runOnTerminal(const QStringList &arguments, const QProcessEnvironment &environment,
                          unsigned short columns = 80)
{
    // Everything the child needs is made before the fork.
    std::vector<QByteArray> strings{QFile::encodeName(slidemkPath())};
    for (const QString &argument : arguments)
        strings.push_back(QFile::encodeName(argument));
    const size_t argumentCount = strings.size();
    for (const QString &entry : environment.toStringList())
        strings.push_back(entry.toLocal8Bit());
    std::vector<char *> argv;
    std::vector<char *> envp;
    for (size_t i = 0; i < strings.size(); ++i)
        (i < argumentCount ? argv : envp).push_back(strings[i].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, &size);
    if (pid == 0) {
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    TerminalRun run;
    if (pid < 0)
        return run;
    for (;;) {
        pollfd readable{terminal, POLLIN, 0};
        if (::poll(&readable, 1, 60000) <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t count = ::read(terminal, buffer, sizeof buffer);
        if (count <= 0)
            break; // the child and every copy of its terminal are gone
        run.output.append(buffer, count);
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

TEST(TerminalTest, ATerminalReadsWhatABoxWouldShow)
{
    const VirtualDisplay display;
    ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";
    QProcessEnvironment environment = slidemkEnvironment();
    environment.insert(u"DISPLAY"_s, display.name());

    const TerminalRun help = runOnTerminal({u"--help"_s}, environment);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.output.startsWith("Usage: slidemk")) << help.output.constData();
    EXPECT_TRUE(help.output.contains("Exit status:")) << help.output.constData();

    const TerminalRun usage = runOnTerminal({u"-h"_s}, environment);
    EXPECT_EQ(usage.exitCode, 253);
    EXPECT_TRUE(usage.output.startsWith("Usage: slidemk")) << usage.output.constData();

    const TerminalRun missing = runOnTerminal({u"-i"_s, u"/no/such/deck.pptx"_s}, environment);
    EXPECT_EQ(missing.exitCode, 255);
    EXPECT_EQ(missing.output, "slidemk: /no/such/deck.pptx: no such file\r\n");

    // A window is open: a second one says so to the terminal it was started from.
    QProcess window;
    QProcessEnvironment offscreen = slidemkEnvironment();
    offscreen.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    window.setProcessEnvironment(offscreen);
    window.start(slidemkPath(), {});
    const QString lock = platform::runtimeFolder() + u"/mintslide.lock"_s;
    TerminalRun second;
    // The window holds its lock a moment after it starts; until then a second one would open.
    for (int i = 0; i < 200 && !second.output.contains("already open"); ++i) {
        if (QFileInfo::exists(lock))
            second = runOnTerminal({}, environment);
        else
            QThread::msleep(50);
    }
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.output, "slidemk: Slidemint is already open\r\n");
    window.terminate();
    window.waitForFinished();
}

// The progress line on a narrow terminal, for a deck whose name holds an escape sequence.
TEST(TerminalTest, TheProgressLineNeverWrapsAndShowsNoControlCharacter)
{
    const QString out = freshOutputFolder(u"terminal"_s);
    const QString deck = out + u"quarterly-business-review-\x1b[2J-of-the-whole-year.pptx"_s;
    ASSERT_TRUE(QFile::copy(sampleDeck(), deck));
    const unsigned short columns = 50;
    const TerminalRun run = runOnTerminal(
        {u"-s"_s, u"-f"_s, u"1"_s, u"-l"_s, u"2"_s, u"-o"_s, out + u"pages/"_s, deck, deck},
        slidemkEnvironment(), columns);
    // Two decks with one name into one folder: refused before anything starts, on one line.
    EXPECT_EQ(run.exitCode, 253);
    EXPECT_FALSE(run.output.contains("\x1b[2J"));

    const TerminalRun converted = runOnTerminal(
        {u"-s"_s, u"-f"_s, u"1"_s, u"-l"_s, u"2"_s, u"-o"_s, out + u"pages/"_s, deck, sampleDeck()},
        slidemkEnvironment(), columns);
    EXPECT_EQ(converted.exitCode, 0) << converted.output.constData();
    const QByteArray clear = "\r\x1b[K";
    EXPECT_TRUE(converted.output.endsWith(clear)) << converted.output.constData();
    QByteArray text = converted.output;
    text.replace(clear, "\n");
    EXPECT_FALSE(text.contains('\x1b')) << converted.output.constData();
    EXPECT_TRUE(text.contains("deck 2 of 2")) << converted.output.constData();
    for (const QByteArray &line : text.split('\n'))
        EXPECT_LT(QString::fromUtf8(line).size(), columns) << line.constData();
    EXPECT_EQ(filesUnder(out + u"pages/"_s).size(), 4);
}

} // namespace
