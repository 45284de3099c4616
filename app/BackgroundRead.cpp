// A structure file read off the window's thread. See BackgroundRead.h for the contract.
#include "app/BackgroundRead.h"

#include <algorithm>
#include <new>

void BackgroundRead::Recorder::ResetRenderStatistics()
{
    calls.push_back(Call { Kind::ResetStatistics, {}, {}, 0 });
}

void BackgroundRead::Recorder::ShowMessage(const char* text, const char* caption, std::uint16_t style)
{
    // The texts are copied because the call is replayed after the reader has gone on; a null
    // pointer becomes an empty string, since std::string cannot be made from null.
    calls.push_back(Call { Kind::Message, text ? text : "", caption ? caption : "", style });
}

void BackgroundRead::Recorder::EnableModelCommands(std::uint16_t flag)
{
    calls.push_back(Call { Kind::Commands, {}, {}, flag });
}

void BackgroundRead::Recorder::ShowTip(std::uint16_t bit)
{
    calls.push_back(Call { Kind::Tip, {}, {}, bit });
}

void BackgroundRead::Recorder::Replay(ModelReaderHost& host) const
{
    for (const Call& call : calls) {
        switch (call.kind) {
        case Kind::ResetStatistics:
            host.ResetRenderStatistics();
            break;
        case Kind::Message:
            host.ShowMessage(call.text.c_str(), call.caption.c_str(), call.value);
            break;
        case Kind::Commands:
            host.EnableModelCommands(call.value);
            break;
        case Kind::Tip:
            host.ShowTip(call.value);
            break;
        }
    }
}

bool BackgroundRead::Start(const char* file, bool metalBonds)
{
    // The nothrow form gives null instead of throwing when memory is short, and the final () fills
    // the block with zeros.
    block.reset(new (std::nothrow) unsigned char[ModelBlockSize]());
    if (!block)
        return false;
    path = file != nullptr ? file : "";
    // The order matters: the model lies in the block, the document points at the model, and all of
    // it must be in place before job.Start, because the work may run at once.
    read.emplace(block.get());
    opened.SetModel(&*read);
    opened.SetMetalBonds(metalBonds);
    opened.SetReadProgress(&progress);
    job.SetPercent([this] { return ReadPercent(progress); });
    job.Start(
        [this](const std::atomic<bool>& cancel) { status = opened.Open(path.c_str(), recorder, &cancel); });
    return true;
}

std::int16_t BackgroundRead::Finish(HWND owner, Document& document, ModelReaderHost& host)
{
    if (job.Finish(owner, ReadingText(path)) == JobOutcome::Cancelled)
        return 1;
    // The job has been joined by now, so what its thread wrote is read without a lock. A read that
    // failed before changing the model leaves the document as it was, but its messages still
    // appear below.
    if (read->Changed())
        document.TakeFrom(opened);
    recorder.Replay(host);
    return status;
}

std::int16_t ReadOffThread(HWND owner, const char* path, Document& document, ModelReaderHost& host)
{
    BackgroundRead reading;
    if (!reading.Start(path, document.MetalBonds()))
        return document.Open(path, host);
    return reading.Finish(owner, document, host);
}

std::string ReadingText(const std::string& path)
{
    // "/data/a.pdb" gives "Reading a.pdb..."; a path without a slash is used whole.
    const std::size_t slash = path.rfind('/');
    return "Reading " + path.substr(slash == std::string::npos ? 0 : slash + 1) + "...";
}

int ReadPercent(const ReadProgress& progress)
{
    const std::uint64_t total = progress.total.load(std::memory_order_relaxed);
    if (total == 0)
        return -1;
    // The two counters are read one after the other, so done is capped at total. With 1 of 3 bytes
    // read, 100 / 3 gives 33.
    const std::uint64_t done = std::min(progress.done.load(std::memory_order_relaxed), total);
    // Each part below 2^57 (the text is at most 1 GiB): the product cannot overflow.
    constexpr std::uint64_t Large = std::uint64_t { 1 } << 57;
    if (total >= Large)
        return static_cast<int>(done / (total / 100));
    return static_cast<int>(done * 100 / total);
}
