#pragma once

#include <QString>

namespace platform::office {

// The files one office instance needs: the user profile, reused from run to run because a used
// profile starts in a fraction of the time, in the user's cache folder (a temporary one in the
// private temporary folder when another office of ours holds it), and a work folder for the
// office's own temporary files, its log and the PDF files it exports. Everything but the shared
// profile goes when the workspace does, and what a killed run of ours left behind is cleared on the
// next one.
class OfficeWorkspace
{
public:
    OfficeWorkspace() = default;
    ~OfficeWorkspace();
    OfficeWorkspace(const OfficeWorkspace &) = delete;
    OfficeWorkspace &operator=(const OfficeWorkspace &) = delete;

    bool prepare(QString *error);

    // The -env:UserInstallation value for the office.
    QString profileUrl() const { return m_profileUrl; }
    QString workFolder() const { return m_workFolder; }
    QString officeTempFolder() const { return m_workFolder + QStringLiteral("/tmp"); }
    QString logFile() const { return m_workFolder + QStringLiteral("/office.log"); }
    // A fresh name for the office's listening pipe (letters, digits and '_'), one per start.
    QString newPipeName();
    // A fresh path for an exported PDF file.
    QString newPdfPath();

    // Removes the sockets the office leaves in /tmp when it is killed. Call once it has ended.
    void removeSockets();

    // Where the profiles and work folders live: <private temp>/office.
    static QString rootFolder();

private:
    QString m_instance;
    QString m_profileFolder;
    QString m_profileUrl;
    bool m_temporaryProfile = false;
    int m_lockFd = -1;
    QString m_workFolder;
    QString m_pipeName;
    int m_pipeCounter = 0;
    int m_pdfCounter = 0;
};

} // namespace platform::office
