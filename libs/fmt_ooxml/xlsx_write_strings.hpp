// The shared-string table of one workbook export and its part, xl/sharedStrings.xml.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace kestova::ooxml {

// 64-bit FNV-1a over the bytes.
struct Fnv1aHash {
    std::size_t operator()(std::string_view text) const noexcept;
};

// Distinct texts in order of first use; a text's index never changes.
class SharedStringTable {
public:
    // The index of `text` (null counts as empty), appended when new.
    int32_t intern_shared_string(const char* text);
    int32_t intern_shared_string(std::string_view text);

    bool empty() const { return texts_.empty(); }
    std::size_t size() const { return texts_.size(); }
    const std::deque<std::string>& texts() const { return texts_; }

private:
    // Open addressing over each text's hash, kept beside its index: a lookup reads one small
    // array and the text itself only when the hashes agree.
    struct Slot {
        uint64_t hash = 0;
        int32_t index = -1;  // -1: free
    };
    void grow();

    std::deque<std::string> texts_;
    std::vector<Slot> slots_;
};

std::string build_shared_strings_xml(const SharedStringTable& table);

}  // namespace kestova::ooxml
