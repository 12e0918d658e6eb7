/*
 * Finds libgs.so.N libraries and presents them as registry keys. registerWithRegistry adds
 * contributeToMachineHive once; its first call under discoveryMutex scans the search folders (the
 * override, else the linker's), falls back to loading the known names through the linker when the
 * scan finds nothing and no override is set, and caches the list. Each call then writes that
 * cached list into the given hive. probe loads one candidate, reads its revision and derives its
 * resource folders from where it lies. overrideSearchFolders clears the cache so the next call
 * searches again.
 */
#include "platform/ghostscript/GhostscriptDiscovery.h"

#include "platform/DynamicLibrary.h"
#include "platform/registry/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <mutex>
#include <optional>

using namespace Qt::StringLiterals;

namespace platform::ghostscript {
namespace {

// The layout of gsapi_revision's answer. Newer libraries may add fields at the end, so the
// buffer handed over is larger than the fields read.
struct RevisionAnswer
{
    const char *product;
    const char *copyright;
    long revision;
    long revisionDate;
    char room[256];
};
using RevisionFunction = int (*)(void *answer, int length);

void appendUnique(QStringList &folders, const QString &folder)
{
    // Empty entries are dropped, and paths are compared after cleaning, so "/usr/lib/" and
    // "/usr/lib" count once and the first position is kept.
    if (folder.isEmpty())
        return;
    const QString clean = QDir::cleanPath(folder);
    if (!folders.contains(clean))
        folders.append(clean);
}

void readLinkerConfiguration(const QString &file, QStringList &folders, int depth)
{
    QFile config(file);
    // The depth limit ends include loops: a file that includes itself is read nine times (depths 0
    // to 8), and appendUnique removes the repeats.
    if (depth > 8 || !config.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const QString baseFolder = QFileInfo(file).absolutePath();
    while (!config.atEnd()) {
        QString line = QString::fromLocal8Bit(config.readLine());
        const qsizetype comment = line.indexOf(u'#');
        if (comment >= 0)
            line.truncate(comment);
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u"hwcap "_s))
            continue;
        if (line.startsWith(u"include"_s) && line.size() > 7 && line[7].isSpace()) {
            const QStringList patterns = line.mid(8).split(u' ', Qt::SkipEmptyParts);
            for (const QString &pattern : patterns) {
                const QString absolute =
                    QDir::isAbsolutePath(pattern) ? pattern : baseFolder + u'/' + pattern;
                const QFileInfo info(absolute);
                QDir dir(info.absolutePath());
                const QStringList names =
                    dir.entryList({info.fileName()}, QDir::Files | QDir::Readable, QDir::Name);
                for (const QString &name : names)
                    readLinkerConfiguration(dir.filePath(name), folders, depth + 1);
            }
            continue;
        }
        // The old form "folder=type" still appears in some files.
        appendUnique(folders, line.section(u'=', 0, 0).trimmed());
    }
}

QStringList versionFolderNames(int revision)
{
    const QString key = versionKeyForRevision(revision);
    // 10051 gives {"10.05.1", "10.05"}, trying the folder with the patch digit first; 905 gives
    // just {"9.05"}.
    if (revision >= 1000)
        return {key + u'.' + QString::number(revision % 10), key};
    return {key};
}

// Ghostscript keeps its resources in <prefix>/share/ghostscript/<version>, where the library
// lives in <prefix>/lib or <prefix>/lib/<multiarch triplet>.
QStringList resourceFoldersFor(const QString &libraryPath, int revision)
{
    QStringList bases;
    for (const QString &start :
         {QFileInfo(libraryPath).absolutePath(),
          QFileInfo(QFileInfo(libraryPath).canonicalFilePath()).absolutePath()}) {
        QString folder = start;
        // Up to three parents of both the library's folder and its symlink-resolved folder:
        // /usr/lib/x86_64-linux-gnu/libgs.so.10 gives /usr/lib, /usr and /.
        for (int level = 0; level < 3 && !folder.isEmpty(); ++level) {
            folder = QFileInfo(folder).absolutePath();
            appendUnique(bases, folder);
            if (folder == u"/"_s)
                break;
        }
    }
    for (const QString &base : std::as_const(bases)) {
        // Keeps base "/" from producing "//share/ghostscript".
        const QString share = (base == u"/"_s ? QString() : base) + u"/share/ghostscript"_s;
        for (const QString &version : versionFolderNames(revision)) {
            const QString root = share + u'/' + version;
            if (!QFileInfo(root).isDir())
                continue;
            QStringList found;
            const QStringList candidates{root + u"/Resource/Init"_s, root + u"/lib"_s,
                                         root + u"/Resource/Font"_s, share + u"/fonts"_s};
            for (const QString &folder : candidates) {
                if (QFileInfo(folder).isDir())
                    found.append(folder);
            }
            // The first version folder that exists decides the answer, even when none of its
            // candidates exist and the list comes back empty.
            return found;
        }
    }
    return {};
}

// Loads `library` (a path, or a bare name for the linker to find) and asks for its revision.
std::optional<InstalledGhostscript> probe(const QString &library)
{
    DynamicLibrary loaded;
    if (!loaded.load(library))
        return std::nullopt;
    auto revisionOf = reinterpret_cast<RevisionFunction>(loaded.resolve("gsapi_revision"));
    // Zero-initialised, so fields a library leaves unwritten read as null or 0, and a revision of
    // 0 is rejected below.
    RevisionAnswer answer{};
    // Rejects a library without the symbol, one whose call does not return 0, and a revision
    // outside 1 to 1000000.
    if (!revisionOf || revisionOf(&answer, sizeof answer) != 0 || answer.revision <= 0 ||
        answer.revision > 1000000)
        return std::nullopt;
    const int revision = static_cast<int>(answer.revision);
    // Falls back to the name given when the loaded library reports no path.
    const QString path = loaded.filePath().isEmpty() ? library : loaded.filePath();
    return InstalledGhostscript{path, revision, resourceFoldersFor(path, revision)};
}

std::mutex discoveryMutex;
std::optional<QStringList> &searchFolderOverride()
{
    static std::optional<QStringList> folders;
    return folders;
}
// An empty optional means not searched yet, which is distinct from a search that found nothing.
std::optional<QList<InstalledGhostscript>> &discovered()
{
    static std::optional<QList<InstalledGhostscript>> found;
    return found;
}

void contributeToMachineHive(registry::RegistryHive &hive)
{
    std::lock_guard guard(discoveryMutex);
    if (!discovered()) {
        const QStringList folders = searchFolderOverride().value_or(linkerSearchFolders());
        discovered() = findInstalledGhostscripts(folders);
        // With an override in place the linker fallback is skipped, so an override naming no
        // libraries yields no installations even on a machine that has some.
        if (discovered()->isEmpty() && !searchFolderOverride())
            discovered() = findGhostscriptsThroughLinker(knownLibraryNames());
    }
    presentInRegistry(*discovered(), hive);
}

} // namespace

QString versionKeyForRevision(int revision)
{
    // Since 9.53 the revision has a patch digit (9530, 10000); before it was major * 100 + minor.
    const int major = revision >= 1000 ? revision / 1000 : revision / 100;
    // 9530 gives major 9 and minor 953 % 100 = 53, so "9.53"; 850 gives "8.50".
    const int minor = revision >= 1000 ? revision / 10 % 100 : revision % 100;
    return QString::number(major) + u'.' + QString::number(minor).rightJustified(2, u'0');
}

QStringList linkerSearchFolders()
{
    return linkerSearchFolders(qgetenv("LD_LIBRARY_PATH"), u"/etc/ld.so.conf"_s);
}

QStringList linkerSearchFolders(const QByteArray &libraryPathVariable,
                                const QString &configurationFile)
{
    QStringList folders;
    const QString variable = QFile::decodeName(libraryPathVariable);
    // Splits on ':' or ';' and drops empty parts: "/a::/b;" gives /a and /b.
    for (const QString &folder : variable.split(QRegularExpression(u"[:;]"_s), Qt::SkipEmptyParts))
        appendUnique(folders, folder);
    readLinkerConfiguration(configurationFile, folders, 0);
    // The built-in folders come last and only when they exist.
    for (const QString &folder : {u"/lib64"_s, u"/usr/lib64"_s, u"/lib"_s, u"/usr/lib"_s}) {
        if (QFileInfo(folder).isDir())
            appendUnique(folders, folder);
    }
    return folders;
}

QList<InstalledGhostscript> findInstalledGhostscripts(const QStringList &folders)
{
    // The name filter below also lets through names like libgs.so.10.02.1; this pattern keeps only
    // a single number after ".so.".
    static const QRegularExpression soname(u"^libgs\\.so\\.\\d+$"_s);
    QList<InstalledGhostscript> found;
    QSet<QString> seen;
    for (const QString &folder : folders) {
        const QStringList names =
            QDir(folder).entryList({u"libgs.so.*"_s}, QDir::Files | QDir::System, QDir::Name);
        for (const QString &name : names) {
            if (!soname.match(name).hasMatch() || seen.contains(name))
                continue;
            // Marked seen before probing, so a library in an earlier folder hides the same name in
            // later folders even when it fails to load.
            seen.insert(name);
            if (std::optional<InstalledGhostscript> installation =
                    probe(QDir(folder).filePath(name)))
                found.append(*installation);
        }
    }
    return found;
}

QStringList knownLibraryNames()
{
    return {u"libgs.so.10"_s, u"libgs.so.9"_s, u"libgs.so.8"_s};
}

QList<InstalledGhostscript> findGhostscriptsThroughLinker(const QStringList &libraryNames)
{
    QList<InstalledGhostscript> found;
    for (const QString &name : libraryNames) {
        if (std::optional<InstalledGhostscript> installation = probe(name))
            found.append(*installation);
    }
    return found;
}

void presentInRegistry(const QList<InstalledGhostscript> &installations,
                       registry::RegistryHive &hive)
{
    for (const InstalledGhostscript &installation : installations) {
        const QString path = u"HKEY_LOCAL_MACHINE\\Software\\GPL Ghostscript\\"_s +
                             versionKeyForRevision(installation.revision);
        const registry::Key *existing = hive.findKey(path);
        // The first installation of a version writes GS_DLL, so a later one with the same version
        // finds it here and is skipped; a key the hive already holds with GS_DLL is skipped the
        // same way.
        if (existing && registry::findValue(*existing, u"GS_DLL"_s))
            continue;
        registry::Key &key = hive.ensureKey(path);
        registry::setValue(key, u"GS_DLL"_s, registry::Value::fromString(installation.libraryPath));
        // The folders joined with ':', for example
        // "/usr/share/ghostscript/10.00/Resource/Init:/usr/share/ghostscript/10.00/lib".
        registry::setValue(key, u"GS_LIB"_s,
                           registry::Value::fromString(installation.resourceFolders.join(u':')));
    }
}

void registerWithRegistry()
{
    static std::once_flag registered;
    std::call_once(registered,
                   [] { registry::addLocalMachineContributor(&contributeToMachineHive); });
}

void overrideSearchFolders(const QStringList &folders)
{
    std::lock_guard guard(discoveryMutex);
    searchFolderOverride() = folders;
    // Done under the same mutex as the search, so a concurrent contributor either uses the old
    // result or searches with the new folders.
    discovered().reset();
}

} // namespace platform::ghostscript
