target_sources(camlark_platform PRIVATE gst/bitmap_rows.cpp gst/camera_list.cpp gst/capture_copy.cpp gst/capture_file.cpp
  gst/v4l2_modes.cpp gst/v4l2_query.cpp gst/virtual_camera_entries.cpp)
