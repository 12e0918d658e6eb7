// GNU parallel sending decks to two machines over SSH, the way the README tells users to, with
// one job killed on the way. The machines are two sshd on loopback addresses, each with a home,
// settings, cache and temporary folder of its own, running the build's slidemk.

#include "tests/parallel/ParallelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <arpa/inet.h>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace paralleltest;

namespace {

// A port that is free on `address` now; sshd takes it a moment later.
int freePort(const QString &address)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    ::inet_pton(AF_INET, address.toLatin1().constData(), &where.sin_addr);
    socklen_t length = sizeof where;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&where), sizeof where) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&where), &length) == 0)
        port = ntohs(where.sin_port);
    ::close(fd);
    return port;
}

bool accepts(const QString &address, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(quint16(port));
    ::inet_pton(AF_INET, address.toLatin1().constData(), &where.sin_addr);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr *>(&where), sizeof where) == 0;
    ::close(fd);
    return connected;
}

bool makeKey(const QString &path)
{
    return QProcess::execute(u"ssh-keygen"_s, {u"-q"_s, u"-t"_s, u"ed25519"_s, u"-N"_s, QString(),
                                               u"-f"_s, path}) == 0;
}

// One machine of the farm: an sshd of its own on a loopback address, whose sessions get their own
// folders through SetEnv and start in their own home, as on a machine of their own. It ends with
// the object, and with the test process if that is killed.
class LoopbackHost
{
public:
    // The host's folders go to <machines>/<name>; its sshd's own files beside <machines>, so that
    // what mentions <machines> is a session of the host, not the daemon.
    LoopbackHost(const QString &name, const QString &address, const QString &machines)
        : m_name(name)
        , m_address(address)
        , m_root(machines + u'/' + name)
        , m_daemonFiles(machines + u"-"_s + name)
    {}
    ~LoopbackHost()
    {
        if (m_sshd.state() != QProcess::NotRunning) {
            m_sshd.terminate();
            if (!m_sshd.waitForFinished(10000))
                m_sshd.kill();
            m_sshd.waitForFinished();
        }
    }

    bool start(const QString &hostKey, const QString &authorizedKeys, QString *error)
    {
        for (const QString &folder :
             QStringList{home(), temporaryFolder(), m_root + u"/config"_s, m_root + u"/cache"_s,
                         m_root + u"/state"_s, m_root + u"/runtime"_s})
            QDir().mkpath(folder);
        QFile::setPermissions(m_root + u"/runtime"_s, QFileDevice::ReadOwner |
                                                          QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner);
        m_port = freePort(m_address);
        const QString binFolder = QFileInfo(slidemkPath()).absolutePath();
        // A sanitised build's slidemk needs the sanitisers' options, which sshd does not pass on.
        QString sanitizerOptions;
        for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
            if (qEnvironmentVariableIsSet(name))
                sanitizerOptions +=
                    u' ' + QLatin1StringView(name) + u'=' + qEnvironmentVariable(name);
        const QString config =
            u"ListenAddress %1:%2\n"
            "HostKey %3\n"
            "AuthorizedKeysFile %4\n"
            "PidFile none\n"
            "UsePAM no\n"
            "PasswordAuthentication no\n"
            "KbdInteractiveAuthentication no\n"
            "PermitRootLogin prohibit-password\n"
            // The test's folders sit below the shared temporary folder, which is open to all.
            "StrictModes no\n"
            "SetEnv HOME=%5/home TMPDIR=%5/tmp XDG_CONFIG_HOME=%5/config XDG_CACHE_HOME=%5/cache "
            "XDG_STATE_HOME=%5/state XDG_RUNTIME_DIR=%5/runtime PATH=%6:/usr/bin:/bin%7\n"
            // sshd starts sessions in the account's home; a machine of its own starts in its own.
            "ForceCommand cd \"$HOME\" && exec \"$SHELL\" -c \"$SSH_ORIGINAL_COMMAND\"\n"_s.arg(
                m_address, QString::number(m_port), hostKey, authorizedKeys, m_root, binFolder,
                sanitizerOptions);
        testsupport::writeFile(m_daemonFiles + u"-sshd_config"_s, config.toUtf8());

        m_sshd.setProgram(u"/usr/sbin/sshd"_s);
        m_sshd.setArguments({u"-D"_s, u"-f"_s, m_daemonFiles + u"-sshd_config"_s, u"-E"_s,
                             m_daemonFiles + u"-sshd.log"_s});
        m_sshd.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_sshd.start();
        if (!m_sshd.waitForStarted()) {
            *error = u"sshd does not start: "_s + m_sshd.errorString();
            return false;
        }
        const QDeadlineTimer deadline(20000);
        while (!accepts(m_address, m_port)) {
            if (m_sshd.waitForFinished(50) || deadline.hasExpired()) {
                *error = u"sshd on %1 does not listen: %2"_s.arg(
                    m_address,
                    QString::fromUtf8(testsupport::readFile(m_daemonFiles + u"-sshd.log"_s)));
                return false;
            }
        }
        return true;
    }

    QString name() const { return m_name; }
    QString home() const { return m_root + u"/home"_s; }
    QString temporaryFolder() const { return m_root + u"/tmp"_s; }
    QString clientConfig(const QString &user, const QString &clientKey,
                         const QString &knownHosts) const
    {
        return u"Host %1\n  HostName %2\n  Port %3\n  User %4\n  IdentityFile %5\n"
               "  IdentitiesOnly yes\n  BatchMode yes\n  UserKnownHostsFile %6\n"
               "  StrictHostKeyChecking yes\n"_s.arg(m_name, m_address, QString::number(m_port),
                                                     user, clientKey, knownHosts);
    }
    QString knownHostsLine(const QByteArray &hostPublicKey) const
    {
        return u"[%1]:%2 "_s.arg(m_address).arg(m_port) + QString::fromUtf8(hostPublicKey);
    }

private:
    QString m_name;
    QString m_address;
    QString m_root;
    QString m_daemonFiles;
    int m_port = 0;
    QProcess m_sshd;
};

struct Deck
{
    QString source;
    QString name; // as the user's folder holds it
    int pages = 0;
};

// About six decks of several kinds, one with a blank in its name; the sample deck's copies where
// there is no corpus.
QList<Deck> decks()
{
    if (testsupport::corpusDir().isEmpty()) {
        QList<Deck> copies;
        for (const QString &name : {u"one.pptx"_s, u"two.pptx"_s, u"three.pptx"_s, u"four.pptx"_s,
                                    u"five and six.pptx"_s, u"seven.pptx"_s})
            copies.append({sampleDeck(), name, 3});
        return copies;
    }
    return {
        {testsupport::corpusFile(u"shapes-tables-group-customgeom-6slides.pptx"_s),
         u"shapes.pptx"_s, 6},
        {testsupport::corpusFile(u"basic-2slides-notes-4x3.ppt"_s), u"basic deck.ppt"_s, 2},
        {testsupport::corpusFile(u"slideshow-3slides.ppsx"_s), u"slideshow.ppsx"_s, 3},
        {testsupport::corpusFile(u"producer-pandoc-7slides-tables-footer-16x9.pptx"_s),
         u"pandoc.pptx"_s, 7},
        {testsupport::corpusFile(u"japanese-smartart-meiryo-3slides.pptx"_s), u"smartart.pptx"_s,
         3},
        {testsupport::corpusFile(u"table-complex-merged-cells.pptx"_s), u"table.pptx"_s, 2},
    };
}

qint64 parentOf(qint64 pid)
{
    const QByteArray stat = testsupport::readFile(u"/proc/%1/stat"_s.arg(pid));
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
}

// A slidemk started through one of the hosts whose office is up: a job in the middle of its
// conversion. 0 while there is none.
qint64 slidemkWithOffice(const QString &marker)
{
    const QString slidemk = QFileInfo(slidemkPath()).canonicalFilePath();
    const QList<qint64> ours = processesMentioning(marker, 0);
    for (const qint64 pid : ours) {
        if (QFileInfo(u"/proc/%1/exe"_s.arg(pid)).canonicalFilePath() != slidemk)
            continue;
        for (const qint64 other : ours)
            if (parentOf(other) == pid)
                return pid;
    }
    return 0;
}

} // namespace

TEST(ManyMachinesTest, ParallelOverSshBringsEveryDeckBackWholeAfterAKilledJob)
{
    const QString root = testsupport::sandboxRoot() + u"/farm"_s;
    const QString local = root + u"/local"_s;
    QDir().mkpath(local + u"/decks"_s);
    if (::geteuid() == 0) // sshd run by root separates privileges into this folder
        ::mkdir("/run/sshd", 0755);
    const QString hostKey = root + u"/host_key"_s;
    const QString clientKey = root + u"/client_key"_s;
    ASSERT_TRUE(makeKey(hostKey) && makeKey(clientKey));
    const QString authorizedKeys = root + u"/authorized_keys"_s;
    ASSERT_TRUE(QFile::copy(clientKey + u".pub"_s, authorizedKeys));

    const QString machines = root + u"/machines"_s;
    LoopbackHost first(u"farm1"_s, u"127.0.0.1"_s, machines);
    LoopbackHost second(u"farm2"_s, u"127.0.0.2"_s, machines);
    QString error;
    ASSERT_TRUE(first.start(hostKey, authorizedKeys, &error)) << qPrintable(error);
    ASSERT_TRUE(second.start(hostKey, authorizedKeys, &error)) << qPrintable(error);
    const QByteArray hostPublicKey = testsupport::readFile(hostKey + u".pub"_s).trimmed();
    const QString knownHosts = root + u"/known_hosts"_s;
    testsupport::writeFile(knownHosts, (first.knownHostsLine(hostPublicKey) + u'\n' +
                                        second.knownHostsLine(hostPublicKey) + u'\n')
                                           .toUtf8());
    const QString user = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    const QString sshConfig = root + u"/ssh_config"_s;
    testsupport::writeFile(sshConfig, (first.clientConfig(user, clientKey, knownHosts) +
                                       second.clientConfig(user, clientKey, knownHosts))
                                          .toUtf8());

    const QList<Deck> farmDecks = decks();
    QStringList arguments = {
        u"--will-cite"_s,
        u"--ssh"_s,
        u"ssh -F "_s + sshConfig,
        u"--sshlogin"_s,
        u"2/farm1,2/farm2"_s,
        u"--workdir"_s,
        u"..."_s,
        u"--transferfile"_s,
        u"{}"_s,
        u"--return"_s,
        u"{.}.tif"_s,
        u"--cleanup"_s,
        u"--retries"_s,
        u"3"_s,
        u"slidemk -i {} -o {.}.tif"_s,
        u":::"_s,
    };
    for (const Deck &deck : farmDecks) {
        ASSERT_TRUE(QFile::copy(deck.source, local + u"/decks/"_s + deck.name));
        arguments.append(u"decks/"_s + deck.name);
    }

    QProcess parallel;
    parallel.setWorkingDirectory(local);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // rsync 3.2.4 and later quote remote names themselves; parallel already does.
    environment.insert(u"RSYNC_OLD_ARGS"_s, u"1"_s);
    parallel.setProcessEnvironment(environment);
    parallel.setProcessChannelMode(QProcess::MergedChannels);
    parallel.start(u"parallel"_s, arguments);
    ASSERT_TRUE(parallel.waitForStarted()) << qPrintable(parallel.errorString());

    // Kill the first job whose office is up, as a machine that goes away would.
    qint64 killed = 0;
    while (killed == 0 && !parallel.waitForFinished(100))
        killed = slidemkWithOffice(machines + u'/');
    ASSERT_NE(killed, 0) << "no job was seen converting";
    ASSERT_EQ(::kill(pid_t(killed), SIGKILL), 0);

    if (!parallel.waitForFinished(480000)) {
        parallel.kill();
        parallel.waitForFinished();
        FAIL() << "parallel did not end: " << parallel.readAll().constData();
    }
    const QByteArray output = parallel.readAll();
    EXPECT_EQ(parallel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(parallel.exitCode(), 0) << output.constData();

    // Every deck came back once, whole, and nothing else came with it.
    QStringList expected;
    for (const Deck &deck : farmDecks) {
        const QString tif = QFileInfo(deck.name).completeBaseName() + u".tif"_s;
        expected << deck.name << tif;
        const ImageFacts facts = readImageFactsOf(local + u"/decks/"_s + tif);
        EXPECT_EQ(facts.kind, "tiff") << qPrintable(tif);
        EXPECT_EQ(facts.pages, deck.pages) << qPrintable(tif);
    }
    expected.sort();
    EXPECT_EQ(
        listed(QDir(local + u"/decks"_s)
                   .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                              QDir::Name)),
        listed(expected));

    // The machines keep nothing of the jobs: no work folder, no run folder, no office.
    for (const LoopbackHost *host : {&first, &second}) {
        SCOPED_TRACE(qPrintable(host->name()));
        EXPECT_EQ(listed(QDir(host->home())
                             .entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                        QDir::NoDotAndDotDot)),
                  "");
        EXPECT_EQ(listed(temporaryLitter(host->temporaryFolder())), "");
    }
    EXPECT_EQ(processesMentioning(machines + u'/'), QList<qint64>());
}
