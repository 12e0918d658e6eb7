#pragma once

#include <QString>

namespace platform {

// A shared library loaded at run time (dlopen). Unloaded when the object goes.
class DynamicLibrary
{
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary &) = delete;
    DynamicLibrary &operator=(const DynamicLibrary &) = delete;

    bool load(const QString &path);
    bool isLoaded() const { return m_handle != nullptr; }
    // The file the linker loaded, also for a library asked for by its bare name
    // ("libgs.so.10"); empty when nothing is loaded.
    QString filePath() const;
    // The address of an exported symbol, or null.
    void *resolve(const char *symbol) const;
    void unload();
    // What the dynamic linker said about the last failure.
    QString errorString() const { return m_error; }

private:
    void *m_handle = nullptr;
    QString m_error;
};

} // namespace platform
