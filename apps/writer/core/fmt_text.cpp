#include "fmt_text.hpp"

#include <mutex>
#include <unordered_set>

namespace kestova::writer {

namespace {

struct Table {
    std::mutex lock;
    std::unordered_set<std::string> texts;  // nodes never move, so the pointers stay valid
};

Table& table() {
    static Table* shared = new Table;  // outlives every record, also those of static objects
    return *shared;
}

}  // namespace

const std::string* FmtText::intern(std::string_view text) {
    if (text.empty()) return nullptr;
    Table& t = table();
    std::lock_guard guard(t.lock);
    return &*t.texts.emplace(text).first;
}

const std::string& FmtText::empty_text() {
    static const std::string empty;
    return empty;
}

}  // namespace kestova::writer
