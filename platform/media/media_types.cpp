/*
 * Frees a media type's format block and releases its held interface, clearing the fields for
 * reuse.
 */
#include "platform/media/media_types.h"

#include "platform/com/com.h"

void FreeMediaType(AM_MEDIA_TYPE& type) {
    CoTaskMemFree(type.pbFormat);
    type.pbFormat = nullptr;
    type.cbFormat = 0;
    type.formattype = GUID_NULL;
    if (type.pUnk) {
        type.pUnk->Release();
        type.pUnk = nullptr;
    }
}
