// The key a camera's kept settings are filed under: the most stable identity it has. Its by-id
// name (vendor, product, serial) survives another USB port; a camera without a serial has none
// (identical ones would share it), and its driver, bus and card tell apart two such cameras; a
// PipeWire camera that reads no such camera is known by its node's name, and a virtual camera by
// its name.
#pragma once

#include "platform/com/cstring.h"
#include "platform/media/devices.h"

CString CameraKeyOf(IPropertyBag* propertyBag);
// The camera's "DevicePath".
CString CameraPathOf(IPropertyBag* propertyBag);
