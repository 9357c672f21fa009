// Flate (zlib) compression of the writer's streams.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kstv::pdf {

// Level 6: most of level 9's size at a fraction of its time on photographs and fonts.
constexpr int kDefaultLevel = 6;
// Page content, most of a text document's export: level 1 makes it about a quarter larger than
// level 6 does, in well under half the time.
constexpr int kPageLevel = 1;

// Compresses whatever is appended, in pieces, into one zlib stream. Throws std::bad_alloc when
// zlib or the output cannot get memory.
class FlateStream {
public:
    // zlib's level, 1 (fastest) to 9 (smallest).
    explicit FlateStream(int level = kDefaultLevel);
    ~FlateStream();
    FlateStream(const FlateStream&) = delete;
    FlateStream& operator=(const FlateStream&) = delete;

    void append(const void* data, std::size_t length);
    // Ends the stream and hands over the compressed bytes.
    std::string finish();

private:
    void run(int flush);

    struct State;
    State* state_;
    std::string out_;
};

// The zlib stream of `data` in one call.
std::string flate(std::string_view data, int level = kDefaultLevel);

}  // namespace kstv::pdf
