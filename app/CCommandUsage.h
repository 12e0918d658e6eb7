#pragma once

#include <QDialog>

class QPlainTextEdit;

// The modal "Command line usage" box: a read-only text and OK.
class CCommandUsage : public QDialog
{
    Q_OBJECT

public:
    explicit CCommandUsage(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;

private:
    QString m_text;
    QPlainTextEdit *m_edit;
};
