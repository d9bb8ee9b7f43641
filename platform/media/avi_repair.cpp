#include "platform/media/avi_repair.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/media/avi_layout.h"
#include "platform/media/avi_take_reader.h"
#include "platform/media/avi_take_writer.h"
#include "platform/system/file_descriptor.h"
#include "platform/system/take_file.h"
#include "platform/system/take_folders.h"

namespace platform::media {
namespace {

using platform::system::FileDescriptor;

std::string Reason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

double SecondsOf(uint32_t frames, const avi::TakeHeaders& headers) {
    const uint8_t* strh = headers.streams[headers.video].strh.data();
    const uint32_t scale = avi::ReadU32(strh + avi::kStreamScale);
    const uint32_t rate = avi::ReadU32(strh + avi::kStreamRate);
    return rate == 0 ? 0 : double(frames) * scale / rate;
}

// The frames a finished take's header counts: the OpenDML header's, else the main header's.
uint32_t CountedFrames(const avi::TakeHeaders& headers) {
    if (headers.dmlh.size() >= 4)
        return avi::ReadU32(headers.dmlh.data());
    return avi::ReadU32(headers.avih.data() + avi::kMainTotalFrames);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool SyncFolderOf(const std::string& path) {
    FileDescriptor directory(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return directory.get() >= 0 && fsync(directory.get()) == 0;
}

// What the take's chunk headers say it holds, read before anything is written.
struct Census {
    uint32_t frames = 0; // of the picture's stream
    uint32_t skipped = 0;
    uint64_t chunks = 0;
    uint64_t chunkBytes = 0; // headers and padding included
};

Census CountChunks(int from, uint64_t size, const avi::TakeHeaders& headers) {
    Census census;
    avi::ChunkWalker walker(from, size, headers);
    avi::DataChunk chunk {};
    while (walker.Next(&chunk)) {
        ++census.chunks;
        census.chunkBytes += 8 + uint64_t(chunk.size) + (chunk.size & 1);
        census.frames += size_t(chunk.stream) == headers.video;
    }
    census.skipped = walker.skipped();
    return census;
}

// At most what the repair of `census` writes: the headers, the chunks, idx1's 16 bytes and an
// OpenDML index's 8 for each, and the headers of the RIFFs and indexes besides.
uint64_t RepairBytes(const Census& census, const avi::TakeHeaders& headers) {
    constexpr uint64_t kRoomForHeaders = 1 << 20;
    return headers.firstChunk + census.chunkBytes + 24 * census.chunks + kRoomForHeaders;
}

// The repair needs its own bytes and leaves others (a recording in the same folder) a twentieth
// of the file system.
bool HasRoomFor(const std::string& path, uint64_t bytes, std::string& why) {
    struct statvfs disk { };
    if (statvfs(FolderOf(path).c_str(), &disk) != 0) {
        why = Reason("cannot measure the room on its disk");
        return false;
    }
    const uint64_t free = uint64_t(disk.f_bavail) * disk.f_frsize;
    const uint64_t margin = uint64_t(disk.f_blocks) * disk.f_frsize / 20;
    if (free < bytes + margin) {
        why = std::strerror(ENOSPC);
        return false;
    }
    return true;
}

// The repair file of the repair under way, for RemoveRepairFile; empty when none runs.
char repairUnderWay[4096];

// Its first byte is set last, so that a signal handler never reads half a name.
void MarkUnderWay(const std::string& repair) {
    repairUnderWay[0] = 0;
    if (repair.size() < sizeof repairUnderWay) {
        std::memcpy(repairUnderWay + 1, repair.c_str() + 1, repair.size());
        repairUnderWay[0] = repair.empty() ? 0 : repair[0];
    }
}

// Copies the whole chunks of the take open at `from` into the new file `repair`, with the take's
// times.
TakeRepair WriteRepair(int from, const struct stat& take, const avi::TakeHeaders& headers,
    const std::string& repair, TakeFacts& facts, std::string& why) {
    const uint64_t size = uint64_t(take.st_size);
    // A repair file left by an interrupted repair is ours to replace: the folder is this user's.
    unlink(repair.c_str());
    FileDescriptor to(
        open(repair.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (to.get() < 0) {
        why = Reason("cannot create the repaired file");
        return TakeRepair::Failed;
    }
    avi::TakeWriter writer(from, size, to.get(), headers);
    avi::ChunkWalker walker(from, size, headers);
    bool written = writer.Begin();
    avi::DataChunk chunk {};
    while (written && walker.Next(&chunk))
        written = writer.Add(chunk);
    const struct timespec times[2] = { take.st_atim, take.st_mtim };
    written = written && writer.Finish() && futimens(to.get(), times) == 0 && fsync(to.get()) == 0;
    if (!written) {
        why = Reason("cannot write the repaired file");
        return TakeRepair::Failed;
    }
    facts.frames = writer.frames();
    facts.skipped = walker.skipped();
    facts.bytes = writer.bytes();
    facts.seconds = SecondsOf(facts.frames, headers);
    return TakeRepair::Repaired;
}

// Repairs the unfinished take open at `from` into its repair file, and replaces the take with it
// when it holds every frame counted.
TakeRepair Repair(const std::string& path, int from, const struct stat& take,
    const avi::TakeHeaders& headers, TakeFacts& told, std::string& why) {
    const uint64_t size = uint64_t(take.st_size);
    const Census census = CountChunks(from, size, headers);
    // What a take left as it is holds, for its listing.
    told.frames = census.frames;
    told.skipped = census.skipped;
    told.seconds = SecondsOf(census.frames, headers);
    if (census.frames == 0) {
        // Only a take with no byte of a frame is nothing to keep.
        if (size <= headers.firstChunk + 8)
            return TakeRepair::Empty;
        why = "it holds no whole frame";
        return TakeRepair::Failed;
    }
    if (!HasRoomFor(path, RepairBytes(census, headers), why))
        return TakeRepair::Failed;

    const std::string repair = platform::system::RepairFileOf(path);
    MarkUnderWay(repair);
    TakeFacts repaired;
    TakeRepair result = WriteRepair(from, take, headers, repair, repaired, why);
    if (result == TakeRepair::Repaired && repaired.frames < census.frames) {
        why = "the repair holds fewer frames than the take";
        result = TakeRepair::Failed;
    }
    if (result == TakeRepair::Repaired && rename(repair.c_str(), path.c_str()) != 0) {
        why = Reason("cannot replace the take");
        result = TakeRepair::Failed;
    }
    if (result != TakeRepair::Repaired)
        unlink(repair.c_str());
    MarkUnderWay("");
    if (result == TakeRepair::Repaired) {
        SyncFolderOf(path);
        repaired.ended = told.ended;
        told = repaired;
    }
    return result;
}

} // namespace

TakeRepair RepairTake(const std::string& path, TakeFacts* facts, std::string* error) {
    std::string ignored;
    std::string& why = error ? *error : ignored;
    TakeFacts found;
    TakeFacts& told = facts ? *facts : found;
    told = TakeFacts();

    FileDescriptor from(platform::system::OpenTakeForReading(path, &why));
    if (from.get() < 0)
        return TakeRepair::Unreadable;
    struct stat info { };
    if (fstat(from.get(), &info) != 0) {
        why = Reason("cannot read its status");
        return TakeRepair::Unreadable;
    }
    const uint64_t size = uint64_t(info.st_size);
    told.ended = info.st_mtime;
    told.bytes = size;
    avi::TakeHeaders headers;
    if (!avi::ReadTakeHeaders(from.get(), size, &headers)) {
        why = size == 0 ? "it is empty" : "it is no AVI take";
        return size == 0 ? TakeRepair::Empty : TakeRepair::Unreadable;
    }
    if (avi::IsFinishedTake(from.get(), size, headers)) {
        told.frames = CountedFrames(headers);
        told.seconds = SecondsOf(told.frames, headers);
        return told.frames == 0 ? TakeRepair::Empty : TakeRepair::Finished;
    }
    return Repair(path, from.get(), info, headers, told, why);
}

void RemoveRepairFile() {
    if (repairUnderWay[0] != 0)
        unlink(repairUnderWay);
}

} // namespace platform::media
