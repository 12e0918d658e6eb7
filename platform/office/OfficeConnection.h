#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace platform::office {

// Why a call into the office failed.
enum class OfficeFailure {
    Disconnected,      // the connection broke: the office ended or was killed
    Damaged,           // the file is damaged, unknown or not a presentation
    PasswordProtected, // the file is encrypted
    CannotStart,       // the office could not be started
    Crashed,           // the office ended by itself during the call
    NotResponding,     // the office took longer than the print-job limit and was killed
    Abandoned,         // the job was abandoned and the office killed
    DiskFull,          // the office could not write its file for want of room
    Other,             // anything else; the detail says what
};

// `officeMessage` without the places in the office's own sources that it names (file names and
// line numbers), which mean nothing to the user.
QString withoutSourceLocations(const QString &officeMessage);

// A failed office call. Its detail never holds the office's source locations.
class OfficeCallError : public std::exception
{
public:
    OfficeCallError(OfficeFailure failure, const QString &detail);
    const char *what() const noexcept override { return m_what.constData(); }
    OfficeFailure failure() const { return m_failure; }
    const QString &detail() const { return m_detail; }

private:
    OfficeFailure m_failure;
    QString m_detail;
    QByteArray m_what;
};

// A document open in the office.
class OfficeDocument;

// The UNO connection to one running office, and the few things the bridge asks of it. This is
// the only code that knows UNO; every UNO exception is turned into an OfficeCallError here.
// One thread at a time.
class OfficeConnection
{
public:
    OfficeConnection();
    ~OfficeConnection();
    OfficeConnection(const OfficeConnection &) = delete;
    OfficeConnection &operator=(const OfficeConnection &) = delete;

    // Connects to the office listening on the pipe `pipeName`, trying again every 100 ms while
    // `keepTrying` says so.
    bool connect(const QString &pipeName, const std::function<bool()> &keepTrying, QString *error);
    bool isConnected() const;

    // Loads a presentation hidden and read-only, running no macros, updating no links, asking
    // nothing. Throws OfficeCallError.
    std::shared_ptr<OfficeDocument> load(const QString &path);
    // The slides of the file; 0 for a file without slides, although the office shows one.
    int slideCount(OfficeDocument &document);
    // Exports the slides `first` to `last` (hidden ones too, so page n is slide n) to a PDF file
    // whose pages have the slides' size.
    void exportPdf(OfficeDocument &document, int first, int last, const QString &pdfPath);
    // Closes the document; failures are ignored, the office may be gone already.
    void close(OfficeDocument &document);

    // Asks the office to end; failures are ignored. Drop the connection once it has ended.
    void terminate();
    // Drops the connection without a call, for an office that has ended or been killed.
    void drop();

    // For the end of the program: from now on connections and documents are let go without
    // releasing their UNO references, as UNO may already be torn down.
    static void retireUno();

private:
    // The slides that the file at `path` holds by its own structure (the slide list of OOXML and
    // of PowerPoint 97, the pages of ODF); nothing when it cannot tell.
    std::optional<int> slidesInFile(const QString &path);

    struct Remote;
    std::unique_ptr<Remote> m_remote;
};

} // namespace platform::office
