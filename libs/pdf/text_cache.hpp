// The text of the last file whose size was asked for, kept deflated for the call that copies it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "file_bytes.hpp"
#include "page_text.hpp"

namespace kstv::pdf {

// A text deflated at zlib's fastest level: extracted text is mostly words and numbers and
// takes a third of its size or less, so a large document's text waits for its copy in a
// fraction of the memory the caller is about to give it.
struct PackedText {
    std::uint64_t length = 0;  // of the text
    std::vector<std::string> pieces;
};

// A sink that deflates what it receives. Throws std::bad_alloc when memory runs out.
class PackingSink final : public TextSink {
public:
    PackingSink();
    ~PackingSink() override;
    PackingSink(const PackingSink&) = delete;
    PackingSink& operator=(const PackingSink&) = delete;

    void write(std::string_view piece) override;
    // Ends the stream. `length` is what the extraction kept: 0 drops what was written.
    std::shared_ptr<const PackedText> finish(std::uint64_t length);

private:
    void run(const char* data, std::size_t size, int flush);

    struct State;
    std::unique_ptr<State> state_;
    PackedText packed_;
};

// Inflates the first `count` bytes of the text (count at most its length) into `out`.
// False when zlib fails.
bool unpack_text(const PackedText& packed, char* out, std::size_t count);

// The last text kept, shared by every thread: a size call stores it and the copying call
// that follows on the same unchanged file takes it instead of reading the file again.
std::shared_ptr<const PackedText> find_kept_text(const FileIdentity& id);
void keep_text(const FileIdentity& id, std::shared_ptr<const PackedText> text);
// Lets the kept text go once it has been copied whole, if it is still the one kept.
void forget_kept_text(const std::shared_ptr<const PackedText>& text);

}  // namespace kstv::pdf
