/*
 * Gives byte access to a file's text, plain or gzip, in two ways: Scan pushes the whole text
 * through a consumer piece by piece, and Read fetches a range at an offset. Adopt must succeed
 * first, since it looks at the leading bytes and so settles which path both take. For gzip, the
 * scan leaves checkpoints behind it, and Read enters the stream at the nearest one rather than
 * inflating from the start. The checkpoint list is shared under a lock, while the reading side
 * keeps its own zlib stream, so a read can run while the scan is still under way.
 */
#include "import/FrameSource.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t InputBytes = 1 << 16;
// Also the most that ScanPlain reads between two looks at the cancel flag.
constexpr std::size_t PlainScanBytes = 1 << 20;

// pread until size bytes or the end; false on an error other than an interruption.
bool ReadAt(int descriptor, std::uint64_t offset, void* buffer, std::size_t size, std::size_t& got)
{
    // A short count with a true result means the end of the file was met, so callers compare got
    // with what they asked for. pread leaves the descriptor's position alone, which lets the scan
    // and the reads share one descriptor. On failure errno is still pread's, and several callers
    // put it in their message.
    got = 0;
    while (got < size) {
        const ssize_t n = pread(
            descriptor, static_cast<char*>(buffer) + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool StartsMember(const unsigned char* bytes, std::size_t size)
{
    return size >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b;
}

} // namespace

// One inflater positioned in the text, entered at a checkpoint.
struct FrameSource::Inflater {
    z_stream stream {};
    bool started = false;
    bool raw = false; // entered inside a member: no gzip trailer is read by zlib
    bool ended = false; // past the last member
    std::uint64_t file = 0; // offset in the file of the next byte to read into input
    std::uint64_t text = 0; // offset in the text of the next byte inflated
    unsigned char input[InputBytes];
    // Takes the text that ReadCompressed inflates only to get past it.
    char scratch[WindowBytes];

    ~Inflater() { Stop(); }

    void Stop()
    {
        if (started)
            inflateEnd(&stream);
        started = false;
    }

    // Starts a fresh zlib stream at the checkpoint. One without a window marks the start of a gzip
    // member, so zlib parses the header itself; one with a window lies inside a member, where no
    // header comes next, so the stream is opened as raw deflate and needs its leftover bits and
    // preceding text put back before the first inflate.
    bool Enter(int descriptor, const Checkpoint& checkpoint, ReadProblem& problem)
    {
        Stop();
        stream = z_stream {};
        raw = checkpoint.window != nullptr;
        ended = false;
        file = checkpoint.file;
        text = checkpoint.text;
        if (inflateInit2(&stream, raw ? -MAX_WBITS : 16 + MAX_WBITS) != Z_OK)
            return Fail(problem, 0, "compressed data: zlib could not start");
        started = true;
        if (!raw)
            return true;
        // Deflate blocks need not end on a byte boundary. The checkpoint's file offset is that of
        // the next whole byte, so the bits still unused are the high ones of the byte before it:
        // with bits at 3, that byte shifted right by 5 leaves the three to feed in.
        if (checkpoint.bits > 0) {
            unsigned char byte = 0;
            std::size_t got = 0;
            if (!ReadAt(descriptor, checkpoint.file - 1, &byte, 1, got) || got != 1)
                return Fail(problem, 0, "compressed data: the file cannot be read");
            inflatePrime(&stream, checkpoint.bits, byte >> (8 - checkpoint.bits));
        }
        // Matches after the checkpoint may point back into text from before it, so zlib must be
        // given that text or it would reject them as reaching too far back.
        inflateSetDictionary(&stream, checkpoint.window, static_cast<uInt>(WindowBytes));
        return true;
    }

    // After a member's end: the next member, or the end of the text (anything else after the
    // end is padding and is left alone, as the whole-file reader does).
    bool NextMember(int descriptor, ReadProblem& problem)
    {
        // file is already past everything in the input buffer, so taking off the unread bytes
        // gives the place where inflate stopped. With file at 65536 and 100 bytes unread that is
        // 65436, and a raw stream's next member would be looked for at 65444.
        std::uint64_t next = file - stream.avail_in;
        if (raw)
            next += 8; // the trailer: CRC-32 and length
        unsigned char magic[2] = {};
        std::size_t got = 0;
        if (!ReadAt(descriptor, next, magic, 2, got))
            return Fail(problem, 0, "compressed data: the file cannot be read");
        if (!StartsMember(magic, got)) {
            ended = true;
            return true;
        }
        // inflateReset2 rather than inflateReset, because a stream entered raw has to change back
        // to reading gzip headers.
        if (inflateReset2(&stream, 16 + MAX_WBITS) != Z_OK)
            return Fail(problem, 0, "compressed data: zlib could not start");
        raw = false;
        // The buffered input is dropped and the file read again from the member's first byte,
        // which keeps file and avail_in in step whether or not a trailer was skipped.
        file = next;
        stream.avail_in = 0;
        return true;
    }

    // Up to size bytes of text; produced is 0 only at the end of the text.
    bool Produce(int descriptor, char* out, std::size_t size, std::size_t& produced, ReadProblem& problem)
    {
        produced = 0;
        // Goes round again when inflate yields no text, as when it has only read a header or a
        // member was empty, so that 0 can stand for the end. size must be above zero, which both
        // loops in ReadCompressed ensure.
        while (!ended && produced == 0) {
            if (stream.avail_in == 0) {
                std::size_t got = 0;
                if (!ReadAt(descriptor, file, input, InputBytes, got))
                    return Fail(problem, 0, "compressed data: the file cannot be read");
                // The file ran out before zlib reported the member's end, so this is an error and
                // not the end of the text.
                if (got == 0)
                    return Fail(problem, 0, "compressed data: the stream is cut off");
                file += got;
                stream.next_in = input;
                stream.avail_in = static_cast<uInt>(got);
            }
            stream.next_out = reinterpret_cast<Bytef*>(out);
            // The cap also keeps a large size from being cut down wrongly when it is narrowed to
            // zlib's uInt.
            stream.avail_out = static_cast<uInt>(size < WindowBytes ? size : WindowBytes);
            const uInt room = stream.avail_out;
            const int status = inflate(&stream, Z_NO_FLUSH);
            produced = room - stream.avail_out;
            text += produced;
            if (status == Z_STREAM_END) {
                if (!NextMember(descriptor, problem))
                    return false;
            } else if (status != Z_OK && status != Z_BUF_ERROR) {
                return Fail(
                    problem, 0, "compressed data: %s", stream.msg != nullptr ? stream.msg : "damaged");
            }
        }
        return true;
    }
};

FrameSource::~FrameSource()
{
    delete reader_;
    // The list owns the windows; the first checkpoint has none, and free accepts null.
    for (Checkpoint& checkpoint : checkpoints_)
        std::free(checkpoint.window);
    if (descriptor_ >= 0)
        close(descriptor_);
}

bool FrameSource::Open(const char* path, ReadProblem& problem)
{
    // Without O_NONBLOCK a FIFO would hold the caller until a writer came.
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return Fail(problem, 0, "the file cannot be opened: %s", std::strerror(errno));
    return Adopt(descriptor, problem);
}

// Takes ownership of the descriptor. It is stored before the checks, so after a failure it is
// still the destructor that closes it, and the caller must not.
bool FrameSource::Adopt(int descriptor, ReadProblem& problem)
{
    if (descriptor_ >= 0)
        close(descriptor_);
    descriptor_ = descriptor;
    struct stat status { };
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return Fail(problem, 0, "not a regular file");
    fileBytes_ = static_cast<std::uint64_t>(status.st_size);
    unsigned char magic[2] = {};
    std::size_t got = 0;
    if (!ReadAt(descriptor, 0, magic, 2, got))
        return Fail(problem, 0, "the file cannot be read: %s", std::strerror(errno));
    compressed_ = StartsMember(magic, got);
    // The start of the text is itself a checkpoint. It makes Read work before the scan has laid
    // any other, and gives NearestCheckpoint an entry that lies at or before every offset.
    if (compressed_ && !AddCheckpoint({ 0, 0, 0, nullptr }))
        return Fail(problem, 0, "not enough memory");
    return true;
}

bool FrameSource::Read(
    std::uint64_t offset, char* buffer, std::size_t size, std::size_t& got, ReadProblem& problem)
{
    return compressed_ ? ReadCompressed(offset, buffer, size, got, problem)
                       : ReadPlain(offset, buffer, size, got, problem);
}

bool FrameSource::ReadPlain(
    std::uint64_t offset, char* buffer, std::size_t size, std::size_t& got, ReadProblem& problem)
{
    if (!ReadAt(descriptor_, offset, buffer, size, got))
        return Fail(problem, 0, "the file cannot be read: %s", std::strerror(errno));
    return true;
}

// Succeeds with got below size when the text ends first, and with got at 0 when offset lies past
// the end. The one reader_ is used without a lock here, so compressed reads must not overlap.
bool FrameSource::ReadCompressed(
    std::uint64_t offset, char* buffer, std::size_t size, std::size_t& got, ReadProblem& problem)
{
    got = 0;
    if (reader_ == nullptr) {
        reader_ = new (std::nothrow) Inflater;
        if (reader_ == nullptr)
            return Fail(problem, 0, "not enough memory");
    }
    Checkpoint nearest {};
    if (!NearestCheckpoint(offset, nearest))
        return Fail(problem, 0, "compressed data: no checkpoint");
    Inflater& reader = *reader_;
    // Going on from the last read beats a checkpoint that lies no further on.
    if (!reader.started || reader.text > offset || nearest.text > reader.text) {
        if (!reader.Enter(descriptor_, nearest, problem))
            return false;
    }
    // Inflates and discards up to offset. From 100,000 to 150,000 the first request is for 32,768
    // bytes, and if that is met in full the next is for the remaining 17,232, so the reader never
    // overshoots.
    while (reader.text < offset) {
        const std::uint64_t left = offset - reader.text;
        std::size_t produced = 0;
        if (!reader.Produce(
                descriptor_, reader.scratch, left < WindowBytes ? left : WindowBytes, produced, problem)) {
            // Stopping clears started, so the next read enters from a checkpoint again instead of
            // going on with a failed stream.
            reader.Stop();
            return false;
        }
        if (produced == 0)
            return true;
    }
    while (got < size) {
        std::size_t produced = 0;
        if (!reader.Produce(descriptor_, buffer + got, size - got, produced, problem)) {
            reader.Stop();
            return false;
        }
        if (produced == 0)
            break;
        got += produced;
    }
    return true;
}

bool FrameSource::Scan(Consumer consume, void* context, const std::atomic<bool>& cancel,
    std::atomic<std::uint64_t>& progress, ReadProblem& problem)
{
    return compressed_ ? ScanCompressed(consume, context, cancel, progress, problem)
                       : ScanPlain(consume, context, cancel, progress, problem);
}

bool FrameSource::ScanPlain(Consumer consume, void* context, const std::atomic<bool>& cancel,
    std::atomic<std::uint64_t>& progress, ReadProblem& problem)
{
    // One reused buffer: resident memory stays at its size whatever the file's.
    char* buffer = static_cast<char*>(std::malloc(PlainScanBytes));
    if (buffer == nullptr)
        return Fail(problem, 0, "not enough memory");
    std::uint64_t offset = 0;
    bool ok = true;
    // Cancelling, or a consumer that returns false, ends the scan with a true result; only a read
    // error or lack of memory counts as failure.
    while (!cancel.load(std::memory_order_relaxed)) {
        std::size_t got = 0;
        if (!ReadAt(descriptor_, offset, buffer, PlainScanBytes, got)) {
            ok = Fail(problem, 0, "the file cannot be read: %s", std::strerror(errno));
            break;
        }
        if (got == 0)
            break;
        offset += got;
        progress.store(offset, std::memory_order_relaxed);
        if (!consume(context, buffer, got))
            break;
    }
    std::free(buffer);
    return ok;
}

// Inflates into a 32 KB ring that is at every moment the window a checkpoint needs, as zlib's
// own random-access example does.
bool FrameSource::ScanCompressed(Consumer consume, void* context, const std::atomic<bool>& cancel,
    std::atomic<std::uint64_t>& progress, ReadProblem& problem)
{
    auto* window = static_cast<unsigned char*>(std::calloc(WindowBytes, 1));
    auto* input = static_cast<unsigned char*>(std::malloc(InputBytes));
    z_stream stream {};
    if (window == nullptr || input == nullptr) {
        std::free(window);
        std::free(input);
        return Fail(problem, 0, "not enough memory");
    }
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        std::free(window);
        std::free(input);
        return Fail(problem, 0, "compressed data: zlib could not start");
    }
    std::uint64_t file = 0;
    std::uint64_t text = 0;
    std::uint64_t lastCheckpoint = 0;
    // The ring's write position. Once the ring has filled, the bytes from here to its end are the
    // oldest and those before it the newest.
    std::size_t have = 0;
    bool ok = true;
    bool atEnd = false;
    while (!atEnd && !cancel.load(std::memory_order_relaxed)) {
        if (stream.avail_in == 0) {
            std::size_t got = 0;
            if (!ReadAt(descriptor_, file, input, InputBytes, got)) {
                ok = Fail(problem, 0, "the file cannot be read: %s", std::strerror(errno));
                break;
            }
            if (got == 0) {
                ok = Fail(problem, 0, "compressed data: the stream is cut off");
                break;
            }
            file += got;
            progress.store(file, std::memory_order_relaxed);
            stream.next_in = input;
            stream.avail_in = static_cast<uInt>(got);
        }
        // Output restarts at the front only when the ring is full, so each inflate call writes one
        // unbroken run that can go to the consumer without copying.
        if (have == WindowBytes)
            have = 0;
        stream.next_out = window + have;
        stream.avail_out = static_cast<uInt>(WindowBytes - have);
        // Z_BLOCK makes inflate return at block boundaries as well, the places where a checkpoint
        // can be taken; with Z_NO_FLUSH it would run past them.
        const int status = inflate(&stream, Z_BLOCK);
        const std::size_t produced = WindowBytes - have - stream.avail_out;
        // A call may stop at a boundary without any output, and such empty pieces are not passed
        // on. This comes before the status is judged, so text decoded ahead of a damaged spot
        // still reaches the consumer.
        if (produced > 0 && !consume(context, reinterpret_cast<const char*>(window + have), produced))
            break;
        have += produced;
        text += produced;
        if (status == Z_STREAM_END) {
            // Another member may follow; zlib has read this one's trailer.
            if (stream.avail_in < 2) {
                std::memmove(input, stream.next_in, stream.avail_in);
                std::size_t got = 0;
                if (!ReadAt(descriptor_, file, input + stream.avail_in, InputBytes - stream.avail_in, got)) {
                    ok = Fail(problem, 0, "the file cannot be read: %s", std::strerror(errno));
                    break;
                }
                file += got;
                stream.next_in = input;
                stream.avail_in += static_cast<uInt>(got);
            }
            if (StartsMember(stream.next_in, stream.avail_in))
                inflateReset(&stream);
            else
                atEnd = true;
            continue;
        }
        // Z_BUF_ERROR only says that this call could make no progress; the loop goes on with more
        // input or a fresh stretch of the ring.
        if (status != Z_OK && status != Z_BUF_ERROR) {
            ok = Fail(problem, 0, "compressed data: %s", stream.msg != nullptr ? stream.msg : "damaged");
            break;
        }
        // Between two deflate blocks, not after the last one: the state is the bit position
        // and the window alone.
        const bool betweenBlocks = (stream.data_type & 128) != 0 && (stream.data_type & 64) == 0;
        if (betweenBlocks && text - lastCheckpoint >= CheckpointSpacing) {
            auto* copy = static_cast<unsigned char*>(std::malloc(WindowBytes));
            if (copy == nullptr) {
                ok = Fail(problem, 0, "not enough memory");
                break;
            }
            // Unrolls the ring into text order, oldest first, as inflateSetDictionary expects.
            // With have at 10,000, bytes 10,000 to 32,767 are copied first and bytes 0 to 9,999
            // after them.
            std::memcpy(copy, window + have, WindowBytes - have);
            std::memcpy(copy + (WindowBytes - have), window, have);
            // The list owns the copy only once the push succeeds, so a failed push frees it here.
            // The low three bits of data_type count the unused bits of the last byte consumed,
            // which Enter later takes from the byte before the stored offset.
            if (!AddCheckpoint({ text, file - stream.avail_in, stream.data_type & 7, copy })) {
                std::free(copy);
                ok = Fail(problem, 0, "not enough memory");
                break;
            }
            lastCheckpoint = text;
        }
    }
    inflateEnd(&stream);
    std::free(window);
    std::free(input);
    // Padding after the last member may not have been read, so progress is brought up to the full
    // size here. A cancelled or failed scan keeps the count it had reached.
    if (atEnd)
        progress.store(fileBytes_, std::memory_order_relaxed);
    return ok;
}

bool FrameSource::AddCheckpoint(const Checkpoint& checkpoint)
{
    const std::lock_guard<std::mutex> hold(checkpointLock_);
    return checkpoints_.Push(checkpoint);
}

// Hands out a copy, because a push from the scan may move the array once the lock is released. The
// window it points to stays valid, since listed windows are freed only in the destructor.
bool FrameSource::NearestCheckpoint(std::uint64_t offset, Checkpoint& checkpoint) const
{
    const std::lock_guard<std::mutex> hold(checkpointLock_);
    // Laid in order of their text offsets: the last one at or before offset.
    std::size_t low = 0;
    std::size_t high = checkpoints_.Size();
    if (high == 0)
        return false;
    // Entry low lies at or before offset, and entry high, if there is one, lies after it. With
    // texts at 0, 4 and 9 and offset 7, the middle is first 1, which becomes low, then 2, which
    // becomes high, leaving entry 1.
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        if (checkpoints_[middle].text <= offset)
            low = middle;
        else
            high = middle;
    }
    checkpoint = checkpoints_[low];
    return true;
}

std::size_t FrameSource::CheckpointCount() const
{
    const std::lock_guard<std::mutex> hold(checkpointLock_);
    return checkpoints_.Size();
}

std::size_t FrameSource::CheckpointBytes() const
{
    const std::lock_guard<std::mutex> hold(checkpointLock_);
    std::size_t bytes = checkpoints_.Size() * sizeof(Checkpoint);
    // Entries at a member's start hold no window and add only their own size.
    for (const Checkpoint& checkpoint : checkpoints_)
        bytes += checkpoint.window != nullptr ? WindowBytes : 0;
    return bytes;
}
