#pragma once

#include "settings/ConversionSettings.h"

#include <QObject>
#include <QString>
#include <ostream>

// Finds the widget `name` under `parent`; a missing widget ends the test process with its name,
// since every later step would only fail less clearly.
template<class T>
T *widget(const QObject &parent, const QString &name)
{
    T *found = parent.findChild<T *>(name);
    if (!found)
        qFatal("no widget named %s", qPrintable(name));
    return found;
}

// Readable settings in failure messages.
inline void PrintTo(const ConversionSettingsRecord &s, std::ostream *out)
{
    *out << "{nFolder " << s.nFolder << ", nFileFormat " << s.nFileFormat << ", strFolder \""
         << s.strFolder.toStdString() << "\", bExplorer " << s.bExplorer << ", bSeparate "
         << s.bSeparate << ", JPG " << s.JPGnResolution << "/" << s.JPGnColors << "/"
         << s.JPGnQuanlity << ", BMP " << s.BMPnResolution << "/" << s.BMPnColors << ", PNG "
         << s.PNGnResolution << "/" << s.PNGnColors << ", PCX " << s.PCXnResolution << "/"
         << s.PCXnColors << ", TIFF " << s.TIFFnResolution << "/" << s.TIFFnColors << ", PS "
         << s.PSnLanguageLevel << ", EPS " << s.EPSnLanguageLevel << ", nConvertArea "
         << s.nConvertArea << "}";
}
