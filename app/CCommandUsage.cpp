/*
 * A dialog that shows a given text read-only, unwrapped and in the system's fixed-width font,
 * above a centred OK button that accepts it.
 */
#include "app/CCommandUsage.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CCommandUsage::CCommandUsage(QWidget *parent)
    : QDialog(parent)
    , m_edit(new QPlainTextEdit(this))
{
    setWindowTitle(u"Command line usage"_s);
    m_edit->setObjectName(u"edit1004"_s);
    m_edit->setReadOnly(true);
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(u"button1"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(buttons, 0, Qt::AlignHCenter);
    resize(620, 360);
}

// text() hands back the text exactly as given, CRs included; only the editor's copy has every CR
// removed.
void CCommandUsage::setText(const QString &text)
{
    m_text = text;
    QString plain = text;
    plain.remove(u'\r');
    m_edit->setPlainText(plain);
}

QString CCommandUsage::text() const
{
    return m_text;
}
