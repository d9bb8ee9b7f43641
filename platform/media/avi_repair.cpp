#include "platform/media/avi_repair.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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
    const uint8_t* strh = headers.streams[0].strh.data();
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

bool SyncFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
        : slash == 0                                      ? "/"
                                                          : path.substr(0, slash);
    FileDescriptor directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return directory.get() >= 0 && fsync(directory.get()) == 0;
}

// Copies the whole chunks of the take open at `from` into the new file `repair`.
TakeRepair WriteRepair(int from, uint64_t size, const avi::TakeHeaders& headers,
    const std::string& repair, TakeFacts& facts, std::string& why) {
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
    written = written && writer.Finish() && fsync(to.get()) == 0;
    if (!written) {
        why = Reason("cannot write the repaired file");
        return TakeRepair::Failed;
    }
    facts.frames = writer.frames();
    facts.bytes = writer.bytes();
    facts.seconds = SecondsOf(facts.frames, headers);
    return facts.frames == 0 ? TakeRepair::Empty : TakeRepair::Repaired;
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

    const std::string repair = platform::system::RepairFileOf(path);
    const TakeRepair result = WriteRepair(from.get(), size, headers, repair, told, why);
    if (result != TakeRepair::Repaired) {
        unlink(repair.c_str());
        told.bytes = size;
        return result;
    }
    if (rename(repair.c_str(), path.c_str()) != 0) {
        why = Reason("cannot replace the take");
        unlink(repair.c_str());
        told.bytes = size;
        return TakeRepair::Failed;
    }
    SyncFolderOf(path);
    return TakeRepair::Repaired;
}

} // namespace platform::media
