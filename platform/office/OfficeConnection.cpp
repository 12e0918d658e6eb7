#include "platform/office/OfficeConnection.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QUrl>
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
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XMasterPageTarget.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/task/ErrorCodeRequest.hpp>
#include <com/sun/star/task/PasswordRequest.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/task/XInteractionRequest.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>
#include <csignal>
#include <mutex>
#include <rtl/bootstrap.hxx>
#include <rtl/ref.hxx>
#include <rtl/ustring.hxx>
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
    explicit OfficeDocument(const Reference<css::lang::XComponent> &component)
        : m_component(new Reference<css::lang::XComponent>(component))
    {}
    ~OfficeDocument()
    {
        if (!unoRetired)
            delete m_component;
    }
    OfficeDocument(const OfficeDocument &) = delete;
    OfficeDocument &operator=(const OfficeDocument &) = delete;

    Reference<css::lang::XComponent> &component() { return *m_component; }

private:
    Reference<css::lang::XComponent> *m_component;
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

    auto document = std::make_shared<OfficeDocument>(component);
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

QString masterPageName(const Reference<css::drawing::XDrawPage> &page)
{
    const Reference<css::drawing::XMasterPageTarget> target(page, UNO_QUERY_THROW);
    const Reference<css::container::XNamed> master(target->getMasterPage(), UNO_QUERY_THROW);
    return toQ(master->getName());
}

// Whether the page shows nothing: at most the empty placeholders of its layout ("Click to add
// Title"), which are never printed.
bool showsNothing(const Reference<css::drawing::XDrawPage> &page)
{
    for (sal_Int32 i = 0; i < page->getCount(); ++i) {
        const Reference<css::beans::XPropertySet> shape(page->getByIndex(i), UNO_QUERY);
        const OUString emptyPlaceholder("IsEmptyPresentationObject");
        bool empty = false;
        if (!shape.is() || !shape->getPropertySetInfo()->hasPropertyByName(emptyPlaceholder) ||
            !(shape->getPropertyValue(emptyPlaceholder) >>= empty) || !empty)
            return false;
    }
    return true;
}

Reference<css::drawing::XDrawPages> drawPagesOf(const Reference<css::lang::XComponent> &document)
{
    const Reference<css::drawing::XDrawPagesSupplier> supplier(document, UNO_QUERY_THROW);
    return supplier->getDrawPages();
}

} // namespace

QString OfficeConnection::defaultMasterPageName()
{
    if (!m_defaultMasterPageName.isEmpty())
        return m_defaultMasterPageName;
    const css::beans::PropertyValue arguments[]{property("Hidden", css::uno::Any(true))};
    const Reference<css::lang::XComponent> blank = m_remote->desktop->loadComponentFromURL(
        OUString("private:factory/simpress"), OUString("_blank"), 0, properties(arguments));
    OfficeDocument document(blank);
    const auto closeBlank = qScopeGuard([this, &document] { close(document); });
    const Reference<css::drawing::XDrawPage> page(drawPagesOf(blank)->getByIndex(0),
                                                  UNO_QUERY_THROW);
    m_defaultMasterPageName = masterPageName(page);
    return m_defaultMasterPageName;
}

int OfficeConnection::slideCount(OfficeDocument &document)
{
    try {
        const Reference<css::drawing::XDrawPages> pages = drawPagesOf(document.component());
        const int count = pages->getCount();
        if (count != 1)
            return count;
        // A presentation never has no slides in the office: it gets one blank slide of the
        // office's own, on the office's default master page, which the file never had.
        const Reference<css::drawing::XDrawPage> page(pages->getByIndex(0), UNO_QUERY_THROW);
        const bool placeholder =
            showsNothing(page) && masterPageName(page) == defaultMasterPageName();
        return placeholder ? 0 : 1;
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
    } catch (...) {
        rethrowAsCallError(u"the office could not export the slides"_s);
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
