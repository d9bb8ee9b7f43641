// Included by every header of the test seam. The platform layer's own libraries are compiled with
// CAMLARK_PLATFORM_LAYER defined, so that none of them can come to depend on the seam.
#pragma once

#ifdef CAMLARK_PLATFORM_LAYER
#error "The platform layer must not include the test seam (platform/testing)."
#endif
