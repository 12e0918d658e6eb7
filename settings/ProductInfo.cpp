/*
 * Supplies the product's name, the maker notice and the maker's web address. The address can be
 * overridden by a registry value, and the driver download page is built on top of it.
 */
#include "settings/ProductInfo.h"

#include "platform/registry/Registry.h"

using namespace Qt::StringLiterals;
using namespace platform::registry;

QString ProductName()
{
    return u"Slidemint"_s;
}

QString MakerNotice()
{
    return u"Slidemint by Quorvane - free presentation converter"_s;
}

QString MakerWebAddress()
{
    QString address = u"https://slidemint.example.org/"_s;
    if (auto key = RegistryKey::open(Hive::CurrentUser, u"Software\\Quorvane\\mintslide"_s,
                                     Access::Read)) {
        Value value;
        // A failed read, or a value that is blank after trimming, keeps the built-in address.
        if (key->queryValue(u"MakerWebAddress"_s, &value, 2048) == Status::Success &&
            !value.toText().trimmed().isEmpty())
            address = value.toText().trimmed();
    }
    // A stored address without a trailing slash gets one, so that appending download.htm names a
    // page inside that folder.
    return address.endsWith(u'/') ? address : address + u'/';
}

QString DriverDownloadAddress()
{
    return MakerWebAddress() + u"download.htm#ps"_s;
}
