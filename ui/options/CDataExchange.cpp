/*
 * Implements the option pages' exchange steps and the "%d"-style integer scan they use. Each step
 * either copies a member into its control or, when saving, reads the control back and validates
 * it. A failed check reveals the page and shows a message box owned by the dialog. It then focuses
 * the control and returns false, so a caller's && chain of steps stops there.
 */
#include "ui/options/CDataExchange.h"

#include "settings/ProductInfo.h"
#include "ui/main/GuiPrompt.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The box text went through a 64-unit buffer with its terminating zero.
constexpr qsizetype scannedLength = 63;

// The C isspace set: space plus the control characters tab through carriage return (U+0009 to
// U+000D).
bool isCSpace(QChar c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

} // namespace

std::optional<qint32> ScanDecimalInteger(const QString &text)
{
    const QStringView view = QStringView(text).left(scannedLength);
    qsizetype at = 0;
    while (at < view.size() && isCSpace(view[at]))
        ++at;
    bool negative = false;
    if (at < view.size() && (view[at] == u'+' || view[at] == u'-')) {
        negative = view[at] == u'-';
        ++at;
    }
    // A lone sign or a leading non-digit is no number: "-", "+ 5" and "x1" all give nothing.
    if (at >= view.size() || !(view[at] >= u'0' && view[at] <= u'9'))
        return std::nullopt;
    // Accumulate in 64 bits and stop growing once past the 32-bit range: the digits left over
    // cannot bring the value back.
    constexpr qint64 limit = qint64(std::numeric_limits<qint32>::max()) + 1;
    qint64 magnitude = 0;
    for (; at < view.size() && view[at] >= u'0' && view[at] <= u'9'; ++at) {
        // Once the magnitude passes 2^31 it stops growing, so 64 bits never overflow.
        // "99999999999" stops at 9999999999 and is then clamped to 2147483647.
        if (magnitude <= limit)
            magnitude = magnitude * 10 + (view[at].unicode() - u'0');
    }
    // -2147483648 needs a magnitude of 2^31, which is why the limit is one past the maximum; the
    // clamp leaves that value as it is.
    const qint64 value = negative ? -magnitude : magnitude;
    constexpr qint64 lowest = std::numeric_limits<qint32>::min();
    constexpr qint64 highest = std::numeric_limits<qint32>::max();
    return static_cast<qint32>(std::clamp(value, lowest, highest));
}

CDataExchange::CDataExchange(QWidget *page, bool saveAndValidate, std::function<void()> revealPage)
    : m_page(page)
    , m_saveAndValidate(saveAndValidate)
    , m_revealPage(std::move(revealPage))
{}

bool CDataExchange::Text(QLineEdit *box, qint32 &value)
{
    if (!m_saveAndValidate) {
        box->setText(QString::number(value));
        return true;
    }
    // A text like "12a" stores 12, while an empty or all-space text fails.
    const std::optional<qint32> read = ScanDecimalInteger(box->text());
    if (!read)
        return fail(box, u"Enter an integer."_s);
    value = *read;
    return true;
}

bool CDataExchange::Text(QLineEdit *box, QString &value)
{
    if (m_saveAndValidate)
        value = box->text();
    else
        box->setText(value);
    return true;
}

bool CDataExchange::MinMax(QLineEdit *box, qint32 value, qint32 min, qint32 max)
{
    // Loading controls never validates; the range check applies only to the value a preceding Text
    // step just read.
    if (!m_saveAndValidate || (value >= min && value <= max))
        return true;
    return fail(box, u"Enter an integer between %1 and %2."_s.arg(QString::number(min),
                                                                  QString::number(max)));
}

bool CDataExchange::Check(QAbstractButton *box, qint32 &value)
{
    if (m_saveAndValidate)
        value = box->isChecked() ? 1 : 0;
    else
        box->setChecked(value != 0);
    return true;
}

bool CDataExchange::Radio(const QList<QAbstractButton *> &group, qint32 &value)
{
    if (m_saveAndValidate) {
        // If several buttons are checked, the one with the highest index wins.
        value = -1;
        for (qsizetype index = 0; index < group.size(); ++index) {
            if (group[index]->isChecked())
                value = static_cast<qint32>(index);
        }
        return true;
    }
    // Auto-exclusive buttons refuse to uncheck the last checked one; lift that while setting
    // them, so a value outside the group can leave every button unchecked.
    for (QAbstractButton *button : group)
        button->setAutoExclusive(false);
    for (qsizetype index = 0; index < group.size(); ++index)
        group[index]->setChecked(index == value);
    for (QAbstractButton *button : group)
        button->setAutoExclusive(true);
    return true;
}

bool CDataExchange::fail(QWidget *control, const QString &message)
{
    if (m_revealPage)
        m_revealPage();
    // The box belongs to the dialog that holds the page.
    GuiPrompt prompt;
    prompt.setOwner(m_page->window());
    prompt.ask(
        {message, ProductName(), platform::PromptIcon::Exclamation, platform::PromptButtons::Ok});
    control->setFocus(Qt::OtherFocusReason);
    // The whole text is selected so that the user can retype the value at once; other controls
    // only get the focus.
    if (auto *box = qobject_cast<QLineEdit *>(control))
        box->selectAll();
    return false;
}
