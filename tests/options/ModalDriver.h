#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QTimer>
#include <functional>

class CFolderBrowser;

// Plays the user for the modal windows that the code under test opens, so a test never blocks:
// every message box is recorded and answered (from a script, else with OK or No), and the next
// folder browser is handed to a test's handler (or cancelled when there is none).
class ModalDriver : public QObject
{
public:
    struct Box
    {
        QString caption;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };

    ModalDriver();

    void setAnswers(QList<QMessageBox::StandardButton> answers) { m_answers = std::move(answers); }
    void onNextFolderBrowser(std::function<void(CFolderBrowser *)> handler)
    {
        m_browserHandler = std::move(handler);
    }
    const QList<Box> &boxes() const { return m_boxes; }
    int browsersSeen() const { return m_browsersSeen; }

private:
    void poll();

    QTimer m_timer;
    QList<QMessageBox::StandardButton> m_answers;
    std::function<void(CFolderBrowser *)> m_browserHandler;
    QList<Box> m_boxes;
    int m_browsersSeen = 0;
};
