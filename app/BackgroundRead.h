// BackgroundRead: a file opened on a BackgroundJob, so that a slow conversion leaves the window
// alive and can be cancelled.
//
// The file is opened on the job's thread into a document and a model of its own, with a host that
// only records what the reader asks of the window (ModelReaderHost's four calls, in order).
// Finish, on the window's thread, waits for it (the progress window names the file and, once the
// reader knows, how much of it has been read), then moves
// what was read into the window's document (Document::TakeFrom) when the reader changed the model,
// and makes the recorded calls on the window's host in their order: the window ends as an open on
// its own thread would have left it, with the same model, boxes, commands and tip. A cancelled
// read changes nothing and shows nothing.
#pragma once

#include "app/BackgroundJob.h"
#include "document/Document.h"
#include "model/ModelReaderHost.h"
#include "model/MoleculeModel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BackgroundRead {
public:
    BackgroundRead() = default;
    BackgroundRead(const BackgroundRead&) = delete;
    BackgroundRead& operator=(const BackgroundRead&) = delete;

    // Starts reading the file, drawing an mmCIF file's metal coordination as bonds or not
    // (Document::SetMetalBonds). False when there is no memory for a model of its own: nothing
    // was started, and the caller reads on its own thread.
    [[nodiscard]] bool Start(const char* path, bool metalBonds = false);
    // True once the read has ended, waiting up to the time given.
    bool WaitFor(int milliseconds) { return job.WaitFor(milliseconds); }
    // The reader's status; 1 when cancelled. The document has its model.
    std::int16_t Finish(HWND owner, Document& document, ModelReaderHost& host);
    // Where the reader says how far it is; the progress window reads it.
    ReadProgress& Progress() { return progress; }

private:
    // What the reader asked of the window, to be asked again on the window's thread.
    class Recorder : public ModelReaderHost {
    public:
        void ResetRenderStatistics() override;
        void ShowMessage(const char* text, const char* caption, std::uint16_t style) override;
        void EnableModelCommands(std::uint16_t flag) override;
        void ShowTip(std::uint16_t bit) override;
        void Replay(ModelReaderHost& host) const;

    private:
        enum class Kind { ResetStatistics, Message, Commands, Tip };
        struct Call {
            Kind kind;
            std::string text;
            std::string caption;
            std::uint16_t value = 0; // the style, the flag or the bit
        };
        std::vector<Call> calls;
    };

    std::string path;
    std::unique_ptr<unsigned char[]> block; // ModelBlockSize bytes for the model read
    std::optional<MoleculeModel> read;
    Document opened; // on read
    Recorder recorder;
    ReadProgress progress; // written by the reader's thread, read by the window's
    std::int16_t status = 1;
    // Last, so that it is destroyed first: the work never outlives what it writes into.
    BackgroundJob job;
};

// Opens path into the document off the window's thread when it can (BackgroundRead), else on it;
// the reader's status.
std::int16_t ReadOffThread(HWND owner, const char* path, Document& document, ModelReaderHost& host);

// The progress window's text for a file: "Reading NAME...".
std::string ReadingText(const std::string& path);
// How much of the file has been read, 0 to 100 (rounded down: 100 only once it all is), or -1
// while its size is not known.
int ReadPercent(const ReadProgress& progress);
