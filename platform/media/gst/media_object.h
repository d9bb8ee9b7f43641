// The base of every media object: COM reference counting plus the "QueryInterface" fault point,
// which is asked with the interface's name before any interface is handed out.
#pragma once

#include <string_view>

#include "platform/com/fault_point.h"
#include "platform/com/unknown.h"

namespace platform::media::gst {

// The name of a known interface id ("IID_ISampleGrabber"), or empty for an unknown one.
std::u16string_view InterfaceName(REFIID iid);

template <class... Interfaces> class MediaObject : public ComObject<Interfaces...> {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        std::u16string_view name = InterfaceName(iid);
        if (!name.empty()) {
            if (auto injected = platform::InjectedResult("QueryInterface", name))
                return *injected;
        }
        if (!Offers(iid))
            return E_NOINTERFACE;
        return ComObject<Interfaces...>::QueryInterface(iid, object);
    }

protected:
    // Whether an interface this class implements is offered now (the graph offers IVideoWindow only
    // while it holds a renderer).
    virtual bool Offers(REFIID) const { return true; }
};

} // namespace platform::media::gst
