/*
 * Reads the first four bytes and compares them with Matroska's opening bytes; a file that is
 * missing or shorter than that is not a take.
 */
#include "platform/media/matroska_take.h"

#include <fstream>

namespace platform::media {

bool IsMatroskaTake(const std::string& path) {
    std::ifstream take(path, std::ios::binary);
    char magic[4] = {};
    return take.read(magic, sizeof magic) && magic[0] == '\x1A' && magic[1] == '\x45'
        && magic[2] == '\xDF' && magic[3] == '\xA3';
}

} // namespace platform::media
