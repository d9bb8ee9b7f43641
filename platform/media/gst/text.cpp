/*
 * Converts between UTF-8 and UTF-16 through QString, passing each view's length, so the input need
 * not end in a null.
 */
#include "platform/media/gst/text.h"

#include <QString>

namespace platform::media::gst {

std::u16string ToUtf16(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdU16String();
}

std::string ToUtf8(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

} // namespace platform::media::gst
