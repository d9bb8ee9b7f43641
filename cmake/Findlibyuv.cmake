# Finds libyuv as the imported target libyuv::libyuv: through its pkg-config file where the package
# ships one, else by its header and library (Debian's libyuv-dev ships neither a pkg-config file nor
# a CMake package).
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(PC_LIBYUV QUIET libyuv)
endif()

find_path(libyuv_INCLUDE_DIR libyuv.h HINTS ${PC_LIBYUV_INCLUDE_DIRS})
find_library(libyuv_LIBRARY NAMES yuv HINTS ${PC_LIBYUV_LIBRARY_DIRS})
mark_as_advanced(libyuv_INCLUDE_DIR libyuv_LIBRARY)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(libyuv REQUIRED_VARS libyuv_LIBRARY libyuv_INCLUDE_DIR)

if(libyuv_FOUND AND NOT TARGET libyuv::libyuv)
  add_library(libyuv::libyuv UNKNOWN IMPORTED)
  set_target_properties(libyuv::libyuv PROPERTIES IMPORTED_LOCATION "${libyuv_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${libyuv_INCLUDE_DIR}")
endif()
