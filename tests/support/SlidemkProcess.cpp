#include "tests/app/SlidemkProcess.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

using namespace Qt::StringLiterals;

QString slidemkPath()
{
    return QStringLiteral(SLIDEMINT_BUILD_BIN_DIR) + u"/slidemk"_s;
}

QProcessEnvironment slidemkEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        environment.remove(name);
    return environment;
}

SlidemkRun runSlidemk(const QStringList &arguments, int timeoutSeconds,
                      const QProcessEnvironment &extra)
{
    QProcess process;
    QProcessEnvironment environment = slidemkEnvironment();
    for (const QString &name : extra.keys())
        environment.insert(name, extra.value(name));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(slidemkPath(), arguments);
    SlidemkRun run;
    if (!process.waitForFinished(timeoutSeconds * 1000)) {
        process.kill();
        process.waitForFinished();
        run.crashed = true;
    }
    run.crashed = run.crashed || process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.standardOutput = process.readAllStandardOutput();
    run.standardError = process.readAllStandardError();
    return run;
}

QString sampleDeck()
{
    return QStringLiteral(SLIDEMINT_SOURCE_DIR) + u"/examples/sample.pptx"_s;
}

QString freshOutputFolder(const QString &name)
{
    const QString folder = testsupport::sandboxRoot() + u"/out-"_s + name + u'/';
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

namespace {

int tiffPages(const QByteArray &data)
{
    const bool little = data.startsWith("II");
    auto u16 = [&](qsizetype at) -> quint32 {
        if (at + 2 > data.size())
            return 0;
        return little ? qFromLittleEndian<quint16>(data.constData() + at)
                      : qFromBigEndian<quint16>(data.constData() + at);
    };
    auto u32 = [&](qsizetype at) -> quint32 {
        if (at + 4 > data.size())
            return 0;
        return little ? qFromLittleEndian<quint32>(data.constData() + at)
                      : qFromBigEndian<quint32>(data.constData() + at);
    };
    int pages = 0;
    quint32 offset = u32(4);
    while (offset != 0 && offset + 2 <= static_cast<quint32>(data.size()) && pages < 10000) {
        ++pages;
        const quint32 entries = u16(offset);
        offset = u32(offset + 2 + entries * 12);
    }
    return pages;
}

} // namespace

ImageFacts readImageFacts(const QString &path)
{
    QFile file(path);
    ImageFacts facts;
    if (!file.open(QIODevice::ReadOnly))
        return facts;
    const QByteArray data = file.readAll();
    facts.pages = 1;
    if (data.startsWith("\x89PNG\r\n\x1a\n") && data.size() >= 24) {
        facts.format = "png";
        facts.width = static_cast<int>(qFromBigEndian<quint32>(data.constData() + 16));
        facts.height = static_cast<int>(qFromBigEndian<quint32>(data.constData() + 20));
    } else if (data.startsWith("\xFF\xD8\xFF")) {
        facts.format = "jpeg";
    } else if (data.startsWith("II*\0") || data.startsWith("MM\0*")) {
        facts.format = "tiff";
        facts.pages = tiffPages(data);
    } else if (data.startsWith("BM") && data.size() >= 26) {
        facts.format = "bmp";
        facts.width = qFromLittleEndian<qint32>(data.constData() + 18);
        facts.height = std::abs(qFromLittleEndian<qint32>(data.constData() + 22));
    } else if (data.size() >= 128 && data[0] == '\x0A') {
        facts.format = "pcx";
        const int xMin = qFromLittleEndian<quint16>(data.constData() + 4);
        const int yMin = qFromLittleEndian<quint16>(data.constData() + 6);
        facts.width = qFromLittleEndian<quint16>(data.constData() + 8) - xMin + 1;
        facts.height = qFromLittleEndian<quint16>(data.constData() + 10) - yMin + 1;
    } else if (data.startsWith("%!PS-Adobe-3.0 EPSF")) {
        facts.format = "eps";
    } else if (data.startsWith("%!PS")) {
        facts.format = "ps";
        facts.pages = static_cast<int>(data.count("\n%%Page:"));
    } else {
        facts.pages = 0;
    }
    return facts;
}
