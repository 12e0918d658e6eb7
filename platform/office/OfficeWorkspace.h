#pragma once

#include <QString>

namespace platform::office {

// What a look at the office's socket found before connecting to it.
enum class SocketCheck {
    Absent,  // not there yet
    Own,     // a socket of this user, not a link: safe to connect to
    Refused, // anything else; never connected to
};

// The files one office instance needs, all its own so that any number of offices run side by
// side: a user profile, copied from the seed (a profile the office has set up once, kept in the
// user's cache folder) because a set-up profile starts in a fraction of the time; a work folder
// for the office's own temporary files, its log and the PDF files it exports; and a private
// folder for its pipe. Everything goes when the workspace does, and what a killed run of ours
// left behind is cleared on the next one.
class OfficeWorkspace
{
public:
    OfficeWorkspace() = default;
    ~OfficeWorkspace();
    OfficeWorkspace(const OfficeWorkspace &) = delete;
    OfficeWorkspace &operator=(const OfficeWorkspace &) = delete;

    // Makes the folders for an office run from `program`.
    bool prepare(const QString &program, QString *error);

    // The -env:UserInstallation value for the office.
    QString profileUrl() const { return m_profileUrl; }
    QString workFolder() const { return m_workFolder; }
    QString officeTempFolder() const { return m_workFolder + QStringLiteral("/tmp"); }
    QString logFile() const { return m_workFolder + QStringLiteral("/office.log"); }
    // Whether the profile was copied from the seed, rather than made empty.
    bool profileFromSeed() const { return m_profileFromSeed; }
    // Makes the profile the seed when there is none yet. Call once the office has set the
    // profile up and ended by itself.
    void offerProfileAsSeed();

    // A fresh name for the office's listening pipe, one per start, in a new private folder
    // whose name holds random bytes; empty, with `error` set, when no folder can be made.
    QString newPipeName(QString *error);
    // Where the office makes the socket of the current pipe.
    QString socketPath() const;
    // Whether the socket at `path` may be connected to; `problem` says why not.
    static SocketCheck checkSocket(const QString &path, QString *problem);
    // A fresh path for an exported PDF file.
    QString newPdfPath();

    // Removes the office's pipe and the sockets it leaves in /tmp when it is killed. Call once
    // it has ended.
    void removeSockets();

    // Where the profiles and work folders live: <private temp>/office.
    static QString rootFolder();
    // Where the seed for offices run from `program` is kept.
    static QString seedFolder(const QString &program);

private:
    QString m_instance;
    QString m_profileFolder;
    QString m_profileUrl;
    QString m_seedFolder;
    bool m_profileFromSeed = false;
    QString m_workFolder;
    QString m_pipeFolder;
    QString m_pipeName;
    int m_pipeCounter = 0;
    int m_pdfCounter = 0;
};

} // namespace platform::office
