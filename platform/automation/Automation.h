#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

// A small automation layer in the shape of COM's IDispatch: servers are created by programmatic
// identifier and called by numeric dispatch id as a method, a property get or a property put, with
// 32-bit integer and text arguments. The engine drives the presentation program through it; the
// office bridge serves "PowerPoint.Application", and tests register a fake server under that name.
namespace platform::automation {

enum class InvokeKind { Method = 1, PropertyGet = 2, PropertyPut = 4 };

class DispatchObject;

// An argument or a result: nothing, a 32-bit integer (I4), a text (BSTR) or an object.
struct Variant
{
    enum class Type { Empty, I4, BStr, Dispatch };

    Type type = Type::Empty;
    qint32 i4 = 0;
    QString bstr;
    std::shared_ptr<DispatchObject> dispatch;

    static Variant fromInt(qint32 value);
    static Variant fromString(const QString &value);
    static Variant fromDispatch(std::shared_ptr<DispatchObject> object);
    bool operator==(const Variant &other) const;
};

// The failure a server reports from a call, like the platform's dispatch exception: where it
// came from and what went wrong, in words for the user.
class AutomationError : public std::exception
{
public:
    AutomationError(QString source, QString description, quint32 helpContext = 0,
                    QString helpFile = {});
    const char *what() const noexcept override { return m_what.constData(); }
    const QString &source() const { return m_source; }
    const QString &description() const { return m_description; }
    quint32 helpContext() const { return m_helpContext; }
    const QString &helpFile() const { return m_helpFile; }

private:
    QString m_source;
    QString m_description;
    quint32 m_helpContext;
    QString m_helpFile;
    QByteArray m_what;
};

// Any other failure of the layer, such as a server that cannot be created.
class AutomationFailure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One object of a server.
class DispatchObject
{
public:
    virtual ~DispatchObject() = default;
    // Performs the call; throws AutomationError for a failure the server can describe.
    virtual Variant invoke(int dispatchId, InvokeKind kind, const QList<Variant> &arguments) = 0;
};

using ServerFactory = std::function<std::shared_ptr<DispatchObject>()>;

// Servers by programmatic identifier. Registering a name again replaces its factory, so tests
// can put a fake in the place of the real server.
class ServerRegistry
{
public:
    static void registerServer(const QString &programmaticId, ServerFactory factory);
    static void unregisterServer(const QString &programmaticId);
    // Null when no server is registered under the name or its factory makes none.
    static std::shared_ptr<DispatchObject> create(const QString &programmaticId);
};

// Abandoning the call under way, for a user who stops a long conversion: the server that is
// serving calls installs a handler (the office bridge kills its office so the blocked call fails
// at once); AbandonCurrentCall may be called from any thread and does nothing without a handler.
void setAbandonHandler(std::function<void()> handler);
void AbandonCurrentCall();

// A reference to one object of a server, as the client holds it (the platform's dispatch
// driver). Empty until created or attached; release drops the reference.
class DispatchDriver
{
public:
    // Creates the server's application object; throws AutomationFailure when it cannot.
    void createDispatch(const QString &programmaticId);
    void attachDispatch(std::shared_ptr<DispatchObject> object);
    void releaseDispatch();
    bool isNull() const { return !m_object; }
    const std::shared_ptr<DispatchObject> &object() const { return m_object; }

    // Calls the object; an empty reference throws AutomationFailure, the server's own failures
    // arrive as AutomationError.
    Variant invokeHelper(int dispatchId, InvokeKind kind, const QList<Variant> &arguments = {});
    Variant getProperty(int dispatchId);
    void setProperty(int dispatchId, const Variant &value);

private:
    std::shared_ptr<DispatchObject> m_object;
};

} // namespace platform::automation
