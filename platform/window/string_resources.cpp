// CString's loading of string resources: the strings are the application's resources, which the
// window framework holds, so this member is defined here rather than beside the rest of CString.
#include <string>

#include "platform/com/cstring.h"
#include "platform/com/fault_point.h"
#include "platform/window/resources.h"

BOOL CString::LoadString(UINT id) {
    std::u16string number;
    for (char digit : std::to_string(id))
        number += static_cast<char16_t>(digit);
    if (platform::InjectedResult("LoadString", number))
        return FALSE;
    const platform::window::StringResource* resource = platform::window::FindString(id);
    if (resource == nullptr || resource->text == nullptr || resource->text[0] == 0)
        return FALSE;
    text_ = resource->text;
    return TRUE;
}
