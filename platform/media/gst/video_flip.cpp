#include "platform/media/gst/video_flip.h"

#include <gst/base/gstbasetransform.h>

namespace platform::media::gst {

void SetHorizontalFlip(GstElement* flip, bool horizontal) {
    auto* transform = GST_BASE_TRANSFORM(flip);
    if (horizontal)
        gst_base_transform_set_passthrough(transform, FALSE);
    gst_util_set_object_arg(G_OBJECT(flip), "video-direction", horizontal ? "horiz" : "identity");
    if (!horizontal) {
        gst_base_transform_set_passthrough(transform, TRUE);
        // The filter before it still writes into the flip's own buffers until it asks again
        // where to write.
        gst_base_transform_reconfigure_sink(transform);
    }
}

} // namespace platform::media::gst
