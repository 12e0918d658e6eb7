#pragma once

#include <QString>

// The product's name and the maker's details that the window, the About box and the driver
// question show.

// "Slidemint".
QString ProductName();

// The one-line notice naming the maker (status bar pane 0, the About box).
QString MakerNotice();

// The maker's web address, ending in '/'. A setting: the value "MakerWebAddress" under
// HKEY_CURRENT_USER\Software\Quorvane\mintslide overrides the built-in placeholder.
QString MakerWebAddress();

// The driver download page: the maker's "download.htm" with the fragment "ps".
QString DriverDownloadAddress();
