/*
 * Keeps two pieces of process-wide state, each behind its own mutex: a map from programmatic
 * identifier to server factory, and one abandon handler. ServerRegistry fills and reads the map.
 * DispatchDriver gets its object from ServerRegistry::create or attachDispatch, then sends every
 * property get, property put and method call through invokeHelper to the object's invoke. Both the
 * factory and the handler are copied out under their lock and run after it is released, so neither
 * runs while the lock is held.
 */
#include "platform/automation/Automation.h"

#include <QHash>
#include <mutex>

namespace platform::automation {
namespace {

std::mutex registryMutex;

QHash<QString, ServerFactory> &servers()
{
    // Built at the first call, so the map exists whenever a registration runs, whatever the order
    // of static initialisation.
    static QHash<QString, ServerFactory> map;
    return map;
}

std::mutex abandonMutex;
std::function<void()> &abandonHandler()
{
    static std::function<void()> handler;
    return handler;
}

} // namespace

void setAbandonHandler(std::function<void()> handler)
{
    std::lock_guard guard(abandonMutex);
    abandonHandler() = std::move(handler);
}

void AbandonCurrentCall()
{
    std::function<void()> handler;
    {
        std::lock_guard guard(abandonMutex);
        // The copy keeps the handler alive and callable even if another thread replaces it
        // meanwhile, and the handler runs without holding abandonMutex.
        handler = abandonHandler();
    }
    if (handler)
        handler();
}

Variant Variant::fromInt(qint32 value)
{
    Variant v;
    v.type = Type::I4;
    v.i4 = value;
    return v;
}

Variant Variant::fromString(const QString &value)
{
    Variant v;
    v.type = Type::BStr;
    v.bstr = value;
    return v;
}

Variant Variant::fromDispatch(std::shared_ptr<DispatchObject> object)
{
    Variant v;
    v.type = Type::Dispatch;
    v.dispatch = std::move(object);
    return v;
}

bool Variant::operator==(const Variant &other) const
{
    // Compares every field, including those the type does not use; the from* builders leave those
    // at their defaults, so fromInt(5) == fromInt(5). Objects compare by pointer identity.
    return type == other.type && i4 == other.i4 && bstr == other.bstr && dispatch == other.dispatch;
}

AutomationError::AutomationError(QString source, QString description, quint32 helpContext,
                                 QString helpFile)
    : m_source(std::move(source))
    , m_description(std::move(description))
    , m_helpContext(helpContext)
    , m_helpFile(std::move(helpFile))
    , m_what((m_source.isEmpty() ? m_description : m_source + QStringLiteral(" - ") + m_description)
                 .toUtf8())
{}

void ServerRegistry::registerServer(const QString &programmaticId, ServerFactory factory)
{
    std::lock_guard guard(registryMutex);
    // QHash::insert overwrites the value of an existing key, which is how a second registration
    // replaces the first.
    servers().insert(programmaticId, std::move(factory));
}

void ServerRegistry::unregisterServer(const QString &programmaticId)
{
    std::lock_guard guard(registryMutex);
    servers().remove(programmaticId);
}

std::shared_ptr<DispatchObject> ServerRegistry::create(const QString &programmaticId)
{
    ServerFactory factory;
    {
        std::lock_guard guard(registryMutex);
        // value() yields an empty std::function for an unknown name, so the test below returns
        // null instead of calling it.
        factory = servers().value(programmaticId);
    }
    return factory ? factory() : nullptr;
}

void DispatchDriver::createDispatch(const QString &programmaticId)
{
    std::shared_ptr<DispatchObject> object = ServerRegistry::create(programmaticId);
    if (!object)
        throw AutomationFailure("the automation server " + programmaticId.toStdString() +
                                " cannot be created");
    // Assigned only after the check, so a failed create leaves any earlier reference in place.
    m_object = std::move(object);
}

void DispatchDriver::attachDispatch(std::shared_ptr<DispatchObject> object)
{
    m_object = std::move(object);
}

void DispatchDriver::releaseDispatch()
{
    m_object.reset();
}

Variant DispatchDriver::invokeHelper(int dispatchId, InvokeKind kind,
                                     const QList<Variant> &arguments)
{
    if (!m_object)
        throw AutomationFailure("a call on an empty automation reference");
    return m_object->invoke(dispatchId, kind, arguments);
}

Variant DispatchDriver::getProperty(int dispatchId)
{
    return invokeHelper(dispatchId, InvokeKind::PropertyGet);
}

void DispatchDriver::setProperty(int dispatchId, const Variant &value)
{
    // The put's result is discarded.
    invokeHelper(dispatchId, InvokeKind::PropertyPut, {value});
}

} // namespace platform::automation
