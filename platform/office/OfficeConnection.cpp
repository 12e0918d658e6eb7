#include "platform/office/OfficeConnection.h"

#include "platform/ReplacingFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/bridge/XBridgeFactory2.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/connection/XConnector.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/io/XInputStream.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/task/ErrorCodeRequest.hpp>
#include <com/sun/star/task/PasswordRequest.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/task/XInteractionRequest.hpp>
#include <com/sun/star/ucb/XSimpleFileAccess.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>
#include <csignal>
#include <mutex>
#include <rtl/bootstrap.hxx>
#include <rtl/ref.hxx>
#include <rtl/ustring.hxx>
#include <sys/statvfs.h>
#include <thread>

using namespace Qt::StringLiterals;
namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace platform::office {
namespace {

OUString toOU(const QString &text)
{
    return OUString(reinterpret_cast<const sal_Unicode *>(text.utf16()),
                    static_cast<sal_Int32>(text.size()));
}

QString toQ(const OUString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getStr()), text.getLength());
}

QString fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

css::beans::PropertyValue property(const char *name, const css::uno::Any &value)
{
    css::beans::PropertyValue result;
    result.Name = OUString::createFromAscii(name);
    result.Value = value;
    return result;
}

template<size_t N>
css::uno::Sequence<css::beans::PropertyValue>
properties(const css::beans::PropertyValue (&values)[N])
{
    return css::uno::Sequence<css::beans::PropertyValue>(values, static_cast<sal_Int32>(N));
}

// The process's own UNO context, made once. Without URE_BOOTSTRAP set first the first call
// into the office crashes; set here, the user needs no environment at all. It is never torn
// down: UNO does not survive being unloaded while its bridge threads may still run.
Reference<css::uno::XComponentContext> localContext()
{
    static css::uno::XComponentContext *context = []() -> css::uno::XComponentContext * {
        // UNO writes to its pipe without MSG_NOSIGNAL: a write to an office that just died would
        // end this process with SIGPIPE instead of failing the call. Unless someone handles the
        // signal already, it is ignored; writes then fail with EPIPE.
        struct sigaction current
        {
        };
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::signal(SIGPIPE, SIG_IGN);
        rtl::Bootstrap::set(
            OUString("URE_BOOTSTRAP"),
            OUString("vnd.sun.star.pathname:" SLIDEMINT_OFFICE_PROGRAM_DIR "/fundamentalrc"));
        try {
            Reference<css::uno::XComponentContext> made =
                cppu::defaultBootstrap_InitialComponentContext();
            made->acquire();
            return made.get();
        } catch (const css::uno::Exception &) {
            return nullptr;
        } catch (const cppu::BootstrapException &) {
            return nullptr;
        }
    }();
    return context;
}

// The office's error codes that mean an encrypted document: a wrong password, an unsupported
// encryption method, a password-protected binary PowerPoint file. Area, class and number, as
// LibreOffice composes them; the flag bits above are left out.
constexpr sal_uInt32 ErrorCodeBits = 0x3ffffff;
constexpr sal_uInt32 errorCode(sal_uInt32 area, sal_uInt32 errorClass, sal_uInt32 number)
{
    return area << 13 | errorClass << 8 | number;
}
constexpr sal_uInt32 EncryptionErrors[]{
    errorCode(8, 0, 15),  // wrong password
    errorCode(8, 11, 16), // read error: unsupported encryption method
    errorCode(8, 11, 17), // read error: password-encrypted PowerPoint document
};

// Answers every question the office asks while loading with "abort", so nothing ever waits for
// a user, and notes whether the question was about a password or encryption.
class QuestionRefuser : public cppu::WeakImplHelper1<css::task::XInteractionHandler>
{
public:
    void SAL_CALL handle(const Reference<css::task::XInteractionRequest> &request) override
    {
        const css::uno::Any question = request->getRequest();
        css::task::ErrorCodeRequest errorRequest;
        if (question.isExtractableTo(cppu::UnoType<css::task::PasswordRequest>::get())) {
            m_passwordAsked = true;
        } else if (question >>= errorRequest) {
            const sal_uInt32 code = static_cast<sal_uInt32>(errorRequest.ErrCode) & ErrorCodeBits;
            for (const sal_uInt32 encrypted : EncryptionErrors)
                m_passwordAsked = m_passwordAsked || code == encrypted;
        }
        for (const Reference<css::task::XInteractionContinuation> &answer :
             request->getContinuations()) {
            Reference<css::task::XInteractionAbort> abort(answer, UNO_QUERY);
            if (abort.is()) {
                abort->select();
                return;
            }
        }
    }

    bool passwordAsked() const { return m_passwordAsked; }

private:
    std::atomic<bool> m_passwordAsked{false};
};

[[noreturn]] void rethrowAsCallError(const QString &what)
{
    try {
        throw;
    } catch (const css::lang::DisposedException &e) {
        throw OfficeCallError(OfficeFailure::Disconnected, toQ(e.Message));
    } catch (const css::uno::Exception &e) {
        throw OfficeCallError(OfficeFailure::Other, what + u": "_s + toQ(e.Message));
    }
}

// Whether a failed export failed for want of room. The office reports a full disk only as a
// write error of its own ("Class:Write" in its message), which it gives for other failures too,
// and it removes what it wrote, which frees some room again. So a write error counts as a full
// disk when the export folder's file system has less room left than the deck takes, which its
// PDF would need at least; any failure counts when the folder takes no more data.
bool isDiskFullFailure(const QString &officeMessage, const QString &folder, const QString &deck)
{
    if (platform::folderIsFull(folder))
        return true;
    struct statvfs space
    {
    };
    if (::statvfs(QFile::encodeName(folder).constData(), &space) != 0)
        return false;
    const qint64 room = qint64(space.f_bavail) * qint64(space.f_frsize);
    return officeMessage.contains(u"Class:Write"_s) && room < QFileInfo(deck).size();
}

} // namespace

QString withoutSourceLocations(const QString &officeMessage)
{
    // The office appends where in its own sources an error was raised
    // (" at /build/libreoffice/sfx2/source/doc/objstor.cxx:1234"): nothing for the user.
    static const QRegularExpression location(uR"(\s+at\s+\S+\.(?:cxx|hxx|cpp|hpp|cc|c|h):\d+)"_s);
    return QString(officeMessage).remove(location).trimmed();
}

OfficeCallError::OfficeCallError(OfficeFailure failure, const QString &detail)
    : m_failure(failure)
    , m_detail(withoutSourceLocations(detail))
    , m_what(m_detail.toUtf8())
{}

namespace {
// Set when the program ends: from then on no UNO reference is released, because UNO's own
// static objects may be gone already and a release would crash the exit.
std::atomic<bool> unoRetired{false};
} // namespace

class OfficeDocument
{
public:
    OfficeDocument(const Reference<css::lang::XComponent> &component, const QString &path)
        : m_component(new Reference<css::lang::XComponent>(component))
        , m_path(path)
    {}
    ~OfficeDocument()
    {
        if (!unoRetired)
            delete m_component;
    }
    OfficeDocument(const OfficeDocument &) = delete;
    OfficeDocument &operator=(const OfficeDocument &) = delete;

    Reference<css::lang::XComponent> &component() { return *m_component; }
    const QString &path() const { return m_path; }

private:
    Reference<css::lang::XComponent> *m_component;
    QString m_path;
};

struct OfficeConnection::Remote
{
    Reference<css::lang::XComponent> bridge;
    Reference<css::uno::XComponentContext> context;
    Reference<css::frame::XDesktop2> desktop;
};

OfficeConnection::OfficeConnection() = default;

OfficeConnection::~OfficeConnection()
{
    drop();
}

bool OfficeConnection::connect(const QString &pipeName, const std::function<bool()> &keepTrying,
                               QString *error)
{
    drop();
    const Reference<css::uno::XComponentContext> local = localContext();
    if (!local.is()) {
        *error = u"the office libraries cannot be initialised"_s;
        return false;
    }
    // What a UNO URL resolver does, with the bridge kept: disposing it ourselves ends its
    // threads at a moment we choose, not whenever the office's end is noticed.
    try {
        const Reference<css::connection::XConnector> connector =
            css::connection::Connector::create(local);
        Reference<css::connection::XConnection> connection;
        for (;;) {
            try {
                connection = connector->connect(OUString("pipe,name=") + toOU(pipeName));
                break;
            } catch (const css::connection::NoConnectException &) {
                if (!keepTrying()) {
                    *error = u"the office did not answer"_s;
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        auto remote = std::make_unique<Remote>();
        const Reference<css::bridge::XBridge> bridge =
            css::bridge::BridgeFactory::create(local)->createBridge(OUString(), OUString("urp"),
                                                                    connection, nullptr);
        remote->bridge.set(bridge, UNO_QUERY_THROW);
        remote->context.set(bridge->getInstance(OUString("StarOffice.ComponentContext")),
                            UNO_QUERY_THROW);
        remote->desktop = css::frame::Desktop::create(remote->context);
        m_remote = std::move(remote);
        return true;
    } catch (const css::uno::Exception &e) {
        *error =
            u"the connection to the office failed: "_s + withoutSourceLocations(toQ(e.Message));
        return false;
    }
}

bool OfficeConnection::isConnected() const
{
    return m_remote != nullptr;
}

std::shared_ptr<OfficeDocument> OfficeConnection::load(const QString &path)
{
    if (!m_remote)
        throw OfficeCallError(OfficeFailure::Disconnected, u"not connected"_s);
    const rtl::Reference<QuestionRefuser> refuser(new QuestionRefuser);
    const css::beans::PropertyValue arguments[]{
        property("Hidden", css::uno::Any(true)),
        property("ReadOnly", css::uno::Any(true)),
        property("MacroExecutionMode", css::uno::Any(css::document::MacroExecMode::NEVER_EXECUTE)),
        property("UpdateDocMode", css::uno::Any(css::document::UpdateDocMode::NO_UPDATE)),
        property("InteractionHandler",
                 css::uno::Any(Reference<css::task::XInteractionHandler>(refuser.get()))),
    };
    Reference<css::lang::XComponent> component;
    QString problem;
    try {
        component = m_remote->desktop->loadComponentFromURL(toOU(fileUrl(path)), OUString("_blank"),
                                                            0, properties(arguments));
    } catch (const css::lang::DisposedException &e) {
        throw OfficeCallError(OfficeFailure::Disconnected, toQ(e.Message));
    } catch (const css::uno::Exception &e) {
        problem = toQ(e.Message);
    }
    if (refuser->passwordAsked())
        throw OfficeCallError(OfficeFailure::PasswordProtected, problem);
    if (!component.is())
        throw OfficeCallError(OfficeFailure::Damaged, problem);

    auto document = std::make_shared<OfficeDocument>(component, path);
    const Reference<css::lang::XServiceInfo> info(component, UNO_QUERY);
    bool isPresentation = false;
    try {
        isPresentation =
            info.is() &&
            info->supportsService(OUString("com.sun.star.presentation.PresentationDocument"));
    } catch (...) {
        rethrowAsCallError(u"the document cannot be examined"_s);
    }
    if (!isPresentation) {
        close(*document);
        throw OfficeCallError(OfficeFailure::Damaged, u"the document is not a presentation"_s);
    }
    return document;
}

namespace {

Reference<css::drawing::XDrawPages> drawPagesOf(const Reference<css::lang::XComponent> &document)
{
    const Reference<css::drawing::XDrawPagesSupplier> supplier(document, UNO_QUERY_THROW);
    return supplier->getDrawPages();
}

// The arguments of a service, as a sequence.
template<typename... Values>
css::uno::Sequence<css::uno::Any> anyList(const Values &...values)
{
    const css::uno::Any list[]{css::uno::Any(values)...};
    return css::uno::Sequence<css::uno::Any>(list, sizeof...(Values));
}

// Reads a stream of the office to its end.
QByteArray readAll(const Reference<css::io::XInputStream> &stream)
{
    QByteArray bytes;
    css::uno::Sequence<sal_Int8> chunk;
    while (stream->readBytes(chunk, 65536) > 0)
        bytes.append(reinterpret_cast<const char *>(chunk.getConstArray()), chunk.getLength());
    return bytes;
}

// How many elements of the XML text have the local name `name` (and the namespace
// `namespaceUri`, when one is given); nothing when the XML is broken.
std::optional<int> countElements(QXmlStreamReader &xml, QStringView name,
                                 QStringView namespaceUri = {})
{
    int count = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == name &&
            (namespaceUri.isEmpty() || xml.namespaceUri() == namespaceUri))
            ++count;
    }
    if (xml.hasError())
        return std::nullopt;
    return count;
}

const QString OdfDrawingNamespace = u"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"_s;

// The slides of a PowerPoint 97 file: the SlidePersistAtom records in the slide list
// (SlideListWithTextContainer, instance 0) of its last DocumentContainer. Only record headers
// are read; the bodies of all other records are skipped.
class PowerPointRecords
{
public:
    explicit PowerPointRecords(Reference<css::io::XInputStream> stream)
        : m_stream(std::move(stream))
    {}

    std::optional<int> slideCount()
    {
        std::optional<int> slides;
        Header header;
        while (read(&header)) {
            if (header.type == DocumentContainer)
                slides = slidesOfDocument(header.length);
            else
                skip(header.length);
        }
        return slides;
    }

private:
    static constexpr quint16 DocumentContainer = 0x03E8;
    static constexpr quint16 SlideListWithText = 0x0FF0;
    static constexpr quint16 SlidePersistAtom = 0x03F3;
    static constexpr quint32 HeaderSize = 8;
    struct Header
    {
        quint16 instance = 0;
        quint16 type = 0;
        quint32 length = 0;
    };

    // The children of a container `length` bytes long, each handled by `child`; false when
    // the records do not fit in it.
    template<typename Child>
    bool forEachChild(quint32 length, Child child)
    {
        Header header;
        for (quint32 done = 0; length - done >= HeaderSize; done += HeaderSize + header.length) {
            if (!read(&header) || header.length > length - done - HeaderSize)
                return false;
            child(header);
        }
        return true;
    }

    std::optional<int> slidesOfDocument(quint32 length)
    {
        int slides = 0;
        const bool whole = forEachChild(length, [&](const Header &list) {
            if (list.type != SlideListWithText || list.instance != 0) {
                skip(list.length);
                return;
            }
            forEachChild(list.length, [&](const Header &entry) {
                skip(entry.length);
                slides += entry.type == SlidePersistAtom ? 1 : 0;
            });
        });
        return whole ? std::optional<int>(slides) : std::nullopt;
    }

    bool read(Header *header)
    {
        css::uno::Sequence<sal_Int8> bytes;
        if (m_stream->readBytes(bytes, HeaderSize) != sal_Int32(HeaderSize))
            return false;
        const auto *data = reinterpret_cast<const uchar *>(bytes.getConstArray());
        header->instance = qFromLittleEndian<quint16>(data) >> 4;
        header->type = qFromLittleEndian<quint16>(data + 2);
        header->length = qFromLittleEndian<quint32>(data + 4);
        return true;
    }

    void skip(quint32 length)
    {
        while (length > 0) {
            const quint32 step = std::min<quint32>(length, 1u << 30);
            m_stream->skipBytes(static_cast<sal_Int32>(step));
            length -= step;
        }
    }

    Reference<css::io::XInputStream> m_stream;
};

} // namespace

std::optional<int> OfficeConnection::slidesInFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray start = file.peek(8);
    const Reference<css::lang::XMultiComponentFactory> factory =
        m_remote->context->getServiceManager();
    const OUString url = toOU(fileUrl(path));

    if (start.startsWith("PK\x03\x04")) {
        // OOXML lists its slides in presentation.xml; ODF has one draw:page per slide.
        const Reference<css::container::XNameAccess> package(
            factory->createInstanceWithArgumentsAndContext(
                OUString("com.sun.star.packages.zip.ZipFileAccess"), anyList(url),
                m_remote->context),
            UNO_QUERY_THROW);
        const struct
        {
            OUString entry;
            QString element;
            QString namespaceUri;
        } parts[] = {
            {OUString("ppt/presentation.xml"), u"sldId"_s, QString()},
            {OUString("content.xml"), u"page"_s, OdfDrawingNamespace},
        };
        for (const auto &part : parts) {
            if (!package->hasByName(part.entry))
                continue;
            const Reference<css::io::XInputStream> stream(package->getByName(part.entry),
                                                          UNO_QUERY_THROW);
            QXmlStreamReader xml(readAll(stream));
            return countElements(xml, part.element, part.namespaceUri);
        }
        return std::nullopt;
    }
    if (start == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        const Reference<css::ucb::XSimpleFileAccess> files(
            factory->createInstanceWithContext(OUString("com.sun.star.ucb.SimpleFileAccess"),
                                               m_remote->context),
            UNO_QUERY_THROW);
        const Reference<css::container::XNameAccess> storage(
            factory->createInstanceWithArgumentsAndContext(
                OUString("com.sun.star.embed.OLESimpleStorage"),
                anyList(files->openFileRead(url), false), m_remote->context),
            UNO_QUERY_THROW);
        const OUString documentStream("PowerPoint Document");
        if (!storage->hasByName(documentStream))
            return std::nullopt;
        const Reference<css::io::XInputStream> stream(storage->getByName(documentStream),
                                                      UNO_QUERY_THROW);
        return PowerPointRecords(stream).slideCount();
    }
    // A flat ODF presentation (.fodp) is XML as it stands.
    QXmlStreamReader xml(&file);
    return countElements(xml, u"page"_s, OdfDrawingNamespace);
}

int OfficeConnection::slideCount(OfficeDocument &document)
{
    try {
        const int count = drawPagesOf(document.component())->getCount();
        // A presentation never has no slides in the office: it gives a file without slides one
        // blank slide of its own. Only the file itself can tell that slide from a real one.
        if (count != 1)
            return count;
        try {
            return slidesInFile(document.path()).value_or(count);
        } catch (const css::lang::DisposedException &) {
            throw;
        } catch (const css::uno::Exception &) {
            // A file the office reads but whose structure we cannot: its count stands.
            return count;
        }
    } catch (...) {
        rethrowAsCallError(u"the slides cannot be counted"_s);
    }
}

void OfficeConnection::exportPdf(OfficeDocument &document, int first, int last,
                                 const QString &pdfPath)
{
    const css::beans::PropertyValue filterData[]{
        property("PageRange", css::uno::Any(toOU(u"%1-%2"_s.arg(first).arg(last)))),
        property("ExportHiddenSlides", css::uno::Any(true)),
        // Pictures keep their own resolution. Reducing them costs the office a scale and a JPEG
        // encoding per page on which a picture appears (a 3072x2373 background on 48 slides took
        // 20 s), and the conversion resamples pictures to the output resolution anyway.
        property("ReduceImageResolution", css::uno::Any(false)),
    };
    const css::beans::PropertyValue arguments[]{
        property("FilterName", css::uno::Any(OUString("impress_pdf_Export"))),
        property("FilterData", css::uno::Any(properties(filterData))),
        property("Overwrite", css::uno::Any(true)),
    };
    try {
        const Reference<css::frame::XStorable> storable(document.component(), UNO_QUERY_THROW);
        storable->storeToURL(toOU(fileUrl(pdfPath)), properties(arguments));
    } catch (const css::lang::DisposedException &e) {
        throw OfficeCallError(OfficeFailure::Disconnected, toQ(e.Message));
    } catch (const css::uno::Exception &e) {
        if (isDiskFullFailure(toQ(e.Message), QFileInfo(pdfPath).absolutePath(), document.path()))
            throw OfficeCallError(OfficeFailure::DiskFull, toQ(e.Message));
        throw OfficeCallError(OfficeFailure::Other,
                              u"the office could not export the slides: "_s + toQ(e.Message));
    }
}

void OfficeConnection::close(OfficeDocument &document)
{
    if (!document.component().is())
        return;
    try {
        const Reference<css::util::XCloseable> closeable(document.component(), UNO_QUERY);
        if (closeable.is())
            closeable->close(true);
        else
            document.component()->dispose();
    } catch (const css::uno::Exception &) {
        // A document that refuses to close, or an office that is gone: nothing to do for it.
    }
    document.component().clear();
}

void OfficeConnection::terminate()
{
    if (!m_remote)
        return;
    try {
        m_remote->desktop->terminate();
    } catch (const css::uno::Exception &) {
        // The office often ends before its answer arrives.
    }
}

void OfficeConnection::drop()
{
    if (!m_remote)
        return;
    if (unoRetired) {
        (void)m_remote.release();
        return;
    }
    try {
        m_remote->bridge->dispose();
    } catch (const css::uno::Exception &) {
        // Disposed already, when the office's end was noticed first.
    }
    m_remote.reset();
}

void OfficeConnection::retireUno()
{
    unoRetired = true;
}

} // namespace platform::office
