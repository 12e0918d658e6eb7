/*
 * Runs a modal box captioned ProductName() over owner's window, or unparented for a null owner,
 * and returns the clicked button.
 */
#include "ui/options/OptionsMessageBox.h"

#include "settings/ProductInfo.h"

QMessageBox::StandardButton ShowOptionsMessage(QWidget *owner, const QString &text,
                                               QMessageBox::Icon icon,
                                               QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, ProductName(), text, buttons, owner ? owner->window() : nullptr);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
