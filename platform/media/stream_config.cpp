/*
 * Frees a handed-out media type's contents, then the record itself; null does nothing.
 */
#include "platform/media/stream_config.h"

#include "platform/com/com.h"

void DeleteMediaType(AM_MEDIA_TYPE* type) {
    if (!type)
        return;
    FreeMediaType(*type);
    CoTaskMemFree(type);
}
