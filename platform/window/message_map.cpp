#include "platform/window/message_map.h"

#include "platform/window/dialog.h"

namespace {

// Whether `entry` is the handler of `message`. Commands match by number when they come from a
// menu (no control handle) or as a control's click (code 0); notifications by code and control.
bool Matches(const MessageMapEntry& entry, const Message& message) {
    if (entry.message != message.message)
        return false;
    if (message.message == WM_COMMAND) {
        UINT code = message.lParam == 0 ? 0 : HIWORD(message.wParam);
        return entry.id == LOWORD(message.wParam) && entry.code == code;
    }
    if (message.message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(message.lParam);
        return header != nullptr && entry.code == header->code && entry.id == header->idFrom;
    }
    return true;
}

} // namespace

const MessageMap* CCmdTarget::GetMessageMap() const {
    static const MessageMap root { nullptr, {} };
    return &root;
}

bool CCmdTarget::DispatchToMap(const Message& message, LRESULT* result) {
    for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->base) {
        for (const MessageMapEntry& entry : map->entries) {
            if (Matches(entry, message)) {
                LRESULT handled = entry.handler(*this, message);
                if (result != nullptr)
                    *result = handled;
                return true;
            }
        }
    }
    return false;
}
