#include "ui/main/ToolbarPictures.h"

#include <QString>
#include <array>

using namespace Qt::StringLiterals;

namespace {

struct PictureSlot
{
    int index;
    const char16_t *drawing; // in ui/main/pictures
    // Theme names to try in turn; the freedesktop.org names first, then common alternatives.
    std::array<const char16_t *, 3> themeNames;
};

constexpr std::array<PictureSlot, 8> Pictures{{
    {5, u"help", {u"help-contents", u"help-browser", nullptr}},
    {24, u"convert", {u"document-export", u"image-x-generic", nullptr}},
    {34, u"options", {u"preferences-system", u"configure", u"document-properties"}},
    {44, u"add-files", {u"document-new", u"list-add", nullptr}},
    {45, u"exit", {u"application-exit", u"system-log-out", nullptr}},
    {49, u"add-folder", {u"folder-new", u"folder-open", nullptr}},
    {57, u"log", {u"text-x-generic", u"document-open-recent", nullptr}},
    {61, u"about", {u"help-about", nullptr, nullptr}},
}};

const PictureSlot *findSlot(int imageIndex)
{
    for (const PictureSlot &slot : Pictures) {
        if (slot.index == imageIndex)
            return &slot;
    }
    return nullptr;
}

} // namespace

// The pictures are compiled into a static library; nothing else refers to them, so the linker
// would leave them out unless they are registered from code that is used.
static void registerPictures()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(mainwindow_pictures);
        return true;
    }();
    Q_UNUSED(registered);
}

QIcon DrawnToolbarPicture(int imageIndex)
{
    const PictureSlot *slot = findSlot(imageIndex);
    if (!slot)
        return {};
    registerPictures();
    return QIcon(u":/toolbar/"_s + QString::fromUtf16(slot->drawing) + u".xpm"_s);
}

QIcon ToolbarPicture(int imageIndex)
{
    const PictureSlot *slot = findSlot(imageIndex);
    if (!slot)
        return {};
    for (const char16_t *name : slot->themeNames) {
        if (name && QIcon::hasThemeIcon(QString::fromUtf16(name)))
            return QIcon::fromTheme(QString::fromUtf16(name));
    }
    return DrawnToolbarPicture(imageIndex);
}
