#include "platform/window/qt/icons.h"

#include <cstdint>
#include <map>

#include <QBuffer>
#include <QImageReader>

#include "platform/window/resources.h"

namespace platform::window {

namespace {

uint32_t LittleEndian(const unsigned char* at, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

// Qt's ICO reader keeps the AND mask of palette images but not of true-colour ones, which then
// stand on an opaque black square. The mask follows the bitmap header, the colour table and the
// colours, one bit a pixel (set: transparent), bottom row first, rows padded to four bytes.
void ApplyMask(const IconResource& resource, int index, QImage& image) {
    const unsigned char* ico = resource.icoData;
    const size_t entryAt = 6 + 16 * size_t(index);
    if (entryAt + 16 > resource.icoSize)
        return;
    const uint32_t depth = LittleEndian(ico + entryAt + 6, 2);
    const uint32_t length = LittleEndian(ico + entryAt + 8, 4);
    const uint32_t offset = LittleEndian(ico + entryAt + 12, 4);
    const int side = ico[entryAt] == 0 ? 256 : ico[entryAt];
    if (depth != 24 || side != image.width() || offset + size_t(length) > resource.icoSize
        || length < 40)
        return;
    const unsigned char* bitmap = ico + offset;
    const int width = image.width();
    const int height = image.height();
    const size_t colourRow = (size_t(width) * 3 + 3) / 4 * 4;
    const size_t maskRow = (size_t(width) + 31) / 32 * 4;
    const size_t maskAt = LittleEndian(bitmap, 4) + colourRow * size_t(height);
    if (maskAt + maskRow * size_t(height) > length)
        return;
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = bitmap + maskAt + maskRow * size_t(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            if (row[x / 8] & (0x80 >> (x % 8)))
                image.setPixel(x, y, 0);
        }
    }
}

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
            ApplyMask(resource, index, image);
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
