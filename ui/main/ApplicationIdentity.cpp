/*
 * Gives Qt the application's name, and its version from the SLIDEMINT_VERSION string macro.
 */
#include "ui/main/ApplicationIdentity.h"

#include <QCoreApplication>
#include <QString>

using namespace Qt::StringLiterals;

void SetApplicationIdentity()
{
    QCoreApplication::setApplicationName(u"slidemint"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(SLIDEMINT_VERSION));
}
