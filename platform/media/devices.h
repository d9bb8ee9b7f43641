// The system device enumerator and what it hands out: an enumeration of device monikers, each
// binding to a property store or to the device's filter.
#pragma once

#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "platform/media/guids.h"

struct IBaseFilter;

// A property store of one device: "FriendlyName", "Description" and "DevicePath".
struct IPropertyBag : IUnknown {
    static constexpr const IID& iid = IID_IPropertyBag;
    // Reads property `name` into *value. When value->vt is VT_BSTR or VT_EMPTY on entry, a string
    // property is stored as a new BSTR that the caller frees (VariantClear). A property the device
    // does not have gives E_INVALIDARG and leaves *value untouched. `errorLog` is ignored.
    virtual HRESULT Read(LPCOLESTR name, VARIANT* value, IUnknown* errorLog) = 0;
};

// Names one device. Binding makes a new object each time.
struct IMoniker : IUnknown {
    static constexpr const IID& iid = IID_IMoniker;
    // Binds the device's property store: `iid` must be IID_IPropertyBag. The bind context and the
    // moniker to the left are unused and may be null.
    virtual HRESULT BindToStorage(IUnknown* bindContext, IMoniker* left, REFIID iid, void** object)
        = 0;
    // Binds the device's filter: `iid` must be IID_IBaseFilter. A device is held by one filter at a
    // time: while another filter of the same device lives, or another process streams the V4L2
    // camera, this fails with VFW_E_DEVICE_IN_USE.
    virtual HRESULT BindToObject(IUnknown* bindContext, IMoniker* left, REFIID iid, void** object)
        = 0;
};

struct IEnumMoniker : IUnknown {
    static constexpr const IID& iid = IID_IEnumMoniker;
    // Hands out up to `count` monikers (each a new reference) from the current position. S_OK when
    // all `count` came, S_FALSE when fewer did; *fetched (may be null when count is 1) says how
    // many.
    virtual HRESULT Next(ULONG count, IMoniker** monikers, ULONG* fetched) = 0;
    // Goes back to the first device.
    virtual HRESULT Reset() = 0;
};

struct ICreateDevEnum : IUnknown {
    static constexpr const IID& iid = IID_ICreateDevEnum;
    // Stores in *enumerator a snapshot of the devices of `category` in a stable order (the
    // machine's V4L2 capture devices by node number, then the virtual cameras). When the category
    // has no device, stores null and returns S_FALSE. When cameras are left out because the user
    // may not use them (the camera portal refused them), the others are listed all the same and
    // the enumerator keeps E_ACCESSDENIED and why for IErrorReason, until its next call.
    virtual HRESULT CreateClassEnumerator(REFCLSID category, IEnumMoniker** enumerator, DWORD flags)
        = 0;
};
