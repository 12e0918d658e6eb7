#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QAbstractButton;
class QLineEdit;
class QWidget;

// Reads a decimal integer from the start of `text` the way the C format "%d" does: leading
// white space is skipped, a sign may come first, reading stops at the first non-digit ("12a" is
// 12). Only the first 63 characters are looked at, as the box's text was read into a buffer of
// 64. No number at the start gives nothing. A number beyond the 32-bit range comes back at the
// nearest end of that range, so it can never wrap into an accepted value.
std::optional<qint32> ScanDecimalInteger(const QString &text);

// Moves values between the controls of one option page and the page's members, towards the
// controls (saveAndValidate false) or towards the members with validation (true). Every step
// reports whether the exchange may go on; the first failure has already shown its message, put
// the focus in the offending control and stops the page's remaining steps.
class CDataExchange
{
public:
    // `revealPage`, when given, runs before a failure's message so that the page can be brought
    // into view first.
    CDataExchange(QWidget *page, bool saveAndValidate, std::function<void()> revealPage = {});

    // An integer box: "%d" both ways; reading text that holds no number fails with
    // "Enter an integer.".
    bool Text(QLineEdit *box, qint32 &value);
    // A text box, taken as it is.
    bool Text(QLineEdit *box, QString &value);
    // When reading: `value` must lie in [min, max], else "Enter an integer between %1 and %2.".
    bool MinMax(QLineEdit *box, qint32 value, qint32 min, qint32 max);
    // A check box as 0 or 1.
    bool Check(QAbstractButton *box, qint32 &value);
    // A group of radio buttons as the index of the checked one; −1 when none is checked. An
    // index outside the group unchecks them all.
    bool Radio(const QList<QAbstractButton *> &group, qint32 &value);

private:
    bool fail(QWidget *control, const QString &message);

    QWidget *m_page;
    bool m_saveAndValidate;
    std::function<void()> m_revealPage;
};
