/*
 * Recognizes gzip data by its first two bytes and inflates it from memory into one growing buffer.
 * Gunzip alternates between making room in the buffer and letting zlib fill it, until the last
 * member ends, the limit is reached, cancel is set or a step fails. Once inflateInit2 has
 * succeeded, each way out of the loop is a break, so that inflateEnd releases zlib's state.
 */
#include "import/Gzip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace {

constexpr std::size_t InflateStep = std::size_t { 8 } << 20;

} // namespace

bool IsGzip(std::string_view data)
{
    return data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0x1f
        && static_cast<unsigned char>(data[1]) == 0x8b;
}

bool Gunzip(std::string_view data, std::size_t limit, GrowableArray<char>& text, ReadProblem& problem,
    const std::atomic<bool>* cancel)
{
    text.Clear();
    z_stream stream {};
    // 16 + MAX_WBITS: a gzip wrapper, never raw or zlib data.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return Fail(problem, 0, "compressed data: zlib could not start");
    const auto* next = reinterpret_cast<const Bytef*>(data.data());
    std::size_t left = data.size();
    bool ok = true;
    for (;;) {
        if (text.Size() == limit) {
            ok = Fail(problem, 0, "compressed data: it inflates to more than %zu bytes", limit);
            break;
        }
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            ok = Fail(problem, 0, "cancelled");
            break;
        }
        const std::size_t before = text.Size();
        // Room is added only when the buffer is full: at least 64 KB, otherwise as much again as
        // it holds, so 64 KB becomes 128 KB, cut to limit.
        if (before == text.Capacity()
            && !text.Reserve(std::min(before + std::max<std::size_t>(before, 1 << 16), limit))) {
            ok = Fail(problem, 0, "compressed data: not enough memory");
            break;
        }
        // The room grows by doubling; each call inflates at most InflateStep bytes of it, so that
        // a cancel is seen within milliseconds.
        const std::size_t grown = std::min({ text.Capacity(), limit, before + InflateStep });
        if (!text.Resize(grown)) {
            ok = Fail(problem, 0, "compressed data: not enough memory");
            break;
        }
        // avail_in has the width of uInt, so larger input is handed over in pieces; next and left
        // carry the position from call to call.
        stream.next_in = const_cast<Bytef*>(next);
        stream.avail_in = static_cast<uInt>(std::min<std::size_t>(left, UINT_MAX));
        stream.next_out = reinterpret_cast<Bytef*>(text.Data() + before);
        stream.avail_out = static_cast<uInt>(std::min<std::size_t>(grown - before, UINT_MAX));
        const uInt inBefore = stream.avail_in;
        const int status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t consumed = inBefore - stream.avail_in;
        next += consumed;
        left -= consumed;
        // Resize made room up to grown; the part zlib left unused is cut off again. With grown
        // 1000 and avail_out 300, 700 bytes stay.
        text.Truncate(grown - stream.avail_out);
        if (status == Z_STREAM_END) {
            // Another member may follow (gzip files can be concatenated); anything else after
            // the end is padding and is left alone.
            if (left >= 2 && next[0] == 0x1f && next[1] == 0x8b) {
                inflateReset(&stream);
                continue;
            }
            break;
        }
        // With input left, Z_BUF_ERROR just means another round with more room.
        if (status == Z_BUF_ERROR && left == 0) {
            ok = Fail(problem, 0, "compressed data: the stream is cut off");
            break;
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            ok = Fail(problem, 0, "compressed data: %s", stream.msg != nullptr ? stream.msg : "damaged");
            break;
        }
    }
    inflateEnd(&stream);
    return ok;
}
