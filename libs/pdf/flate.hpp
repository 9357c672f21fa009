// Flate (zlib) compression of the writer's streams.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kstv::pdf {

// Compresses whatever is appended, in pieces, into one zlib stream. Throws std::bad_alloc when
// zlib or the output cannot get memory.
class FlateStream {
public:
    FlateStream();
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
std::string flate(std::string_view data);

}  // namespace kstv::pdf
