#pragma once

#include <QMessageBox>

// A modal message box owned by the options dialog (the window of `owner`), captioned with the
// product name like every other box of the program.
QMessageBox::StandardButton
ShowOptionsMessage(QWidget *owner, const QString &text, QMessageBox::Icon icon,
                   QMessageBox::StandardButtons buttons = QMessageBox::Ok);
