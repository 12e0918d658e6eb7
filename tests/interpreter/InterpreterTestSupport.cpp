/*
 * Sets up what the interpreter lookup reads: a driver configuration in the system folder, registry
 * hive files for the machine and the user, and a sample PostScript document. The hive writers
 * replace the whole file with the serialized hive, so a test builds a complete RegistryHive and
 * then writes it.
 */
#include "tests/interpreter/InterpreterTestSupport.h"

#include "platform/registry/Registry.h"
#include "shell/FolderHelpers.h"
#include "tests/support/TestSupport.h"

using namespace Qt::StringLiterals;
using namespace platform::registry;

namespace interpretertest {

void useDriverConfiguration(const QString &library, const QString &includeList)
{
    // A null includeList leaves out the LIB= line; an empty but non-null one writes an empty LIB=
    // value.
    QByteArray text = "[INKVANEDriver]\nDLL=" + library.toUtf8() + '\n';
    if (!includeList.isNull())
        text += "LIB=" + includeList.toUtf8() + '\n';
    testsupport::writeFile(GetSystemFolder() + u"/inkvane.ini"_s, text);
}

void writeMachineHive(const RegistryHive &hive)
{
    testsupport::writeFile(hiveFilePath(Hive::LocalMachine), hive.serialize());
}

void writeUserHive(const RegistryHive &hive)
{
    testsupport::writeFile(hiveFilePath(Hive::CurrentUser), hive.serialize());
}

void registerVersion(RegistryHive &hive, const QString &root, const QString &product,
                     const QString &version, const QString &library, const QString &include)
{
    // For example, root HKEY_LOCAL_MACHINE, product "GPL Ghostscript" and version "9.05" give
    // HKEY_LOCAL_MACHINE\Software\GPL Ghostscript\9.05. The key is created even when both values
    // are null, leaving a version key without values.
    Key &key = hive.ensureKey(root + u"\\Software\\"_s + product + u'\\' + version);
    // A null library skips GS_DLL as well, not just GS_LIB.
    if (!library.isNull())
        setValue(key, u"GS_DLL"_s, Value::fromString(library));
    if (!include.isNull())
        setValue(key, u"GS_LIB"_s, Value::fromString(include));
}

QByteArray samplePostScript(int pages, int widthPoints, int heightPoints)
{
    // DSC header comments; each page below gets a "%%Page: n n" comment.
    QByteArray text = "%!PS-Adobe-3.0\n%%Pages: " + QByteArray::number(pages) + "\n%%EndComments\n";
    for (int page = 1; page <= pages; ++page) {
        text += "%%Page: " + QByteArray::number(page) + ' ' + QByteArray::number(page) + '\n';
        // The page size is set on every page, in points.
        text += "<< /PageSize [" + QByteArray::number(widthPoints) + ' ' +
                QByteArray::number(heightPoints) + "] >> setpagedevice\n";
        // A 100 x 60 filled rectangle at (10, 10), so the page is not blank even without fonts.
        text += "0.2 0.4 0.8 setrgbcolor 10 10 moveto 100 0 rlineto 0 60 rlineto -100 0 rlineto "
                "closepath fill\n";
        text += "0 setgray /Helvetica findfont 24 scalefont setfont 20 100 moveto (Page " +
                QByteArray::number(page) + ") show\nshowpage\n";
    }
    text += "%%EOF\n";
    return text;
}

} // namespace interpretertest
