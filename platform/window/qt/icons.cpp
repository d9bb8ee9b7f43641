#include "platform/window/qt/icons.h"

#include <map>

#include <QBuffer>
#include <QImageReader>

#include "platform/window/resources.h"

namespace platform::window {

namespace {

QIcon ReadIco(const IconResource& resource) {
    QByteArray bytes(
        reinterpret_cast<const char*>(resource.icoData), static_cast<qsizetype>(resource.icoSize));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    QIcon icon;
    for (int index = 0; index < reader.imageCount(); ++index) {
        if (!reader.jumpToImage(index))
            break;
        QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace

HICON LoadIconResource(UINT id) {
    // Handles live as long as the process, as the framework's shared icons do; the store is never
    // freed so that no toolkit object outlives the application object at exit.
    static auto* loaded = new std::map<UINT, IconHandle*>();
    auto found = loaded->find(id);
    if (found != loaded->end())
        return reinterpret_cast<HICON>(found->second);
    const IconResource* resource = FindIcon(id);
    if (resource == nullptr || resource->icoData == nullptr)
        return nullptr;
    QIcon icon = ReadIco(*resource);
    if (icon.isNull())
        return nullptr;
    auto* handle = new IconHandle { icon };
    (*loaded)[id] = handle;
    return reinterpret_cast<HICON>(handle);
}

const QIcon* IconOf(HICON icon) {
    return icon == nullptr ? nullptr : &reinterpret_cast<IconHandle*>(icon)->icon;
}

} // namespace platform::window
