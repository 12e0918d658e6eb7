/*
 * Wraps dlopen, dlsym and dlclose around one handle. The load call always drops the library held
 * before, and the destructor unloads it.
 */
#include "platform/DynamicLibrary.h"

#include <QFile>
#include <dlfcn.h>
#include <link.h>

namespace platform {

DynamicLibrary::~DynamicLibrary()
{
    unload();
}

bool DynamicLibrary::load(const QString &path)
{
    unload();
    if (path.isEmpty())
        return false;
    // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than at a later
    // call; RTLD_LOCAL keeps the library's symbols away from libraries loaded later.
    m_handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        m_error = QString::fromLocal8Bit(::dlerror());
    return m_handle != nullptr;
}

QString DynamicLibrary::filePath() const
{
    const link_map *map = nullptr;
    if (!m_handle || ::dlinfo(m_handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return {};
    return QFile::decodeName(map->l_name);
}

void *DynamicLibrary::resolve(const char *symbol) const
{
    return m_handle ? ::dlsym(m_handle, symbol) : nullptr;
}

void DynamicLibrary::unload()
{
    if (m_handle) {
        ::dlclose(m_handle);
        m_handle = nullptr;
    }
}

} // namespace platform
