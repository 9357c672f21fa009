// What the two per-row languages may build while one row is evaluated, and how their syntax
// trees are freed without recursion.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace kestova::query {

// Thrown out of an evaluation that passes its budget; the export catches it and fails.
struct BudgetExceeded {};

// Bytes of text and list or record items made while one row is evaluated (copies of cells,
// literals and bound values, appended text, list and record items). Reset for every row.
class EvalBudget {
public:
    static constexpr uint64_t kTextBytes = uint64_t{64} << 20;
    static constexpr uint64_t kItems = uint64_t{1} << 20;

    void reset() {
        bytes_ = 0;
        items_ = 0;
    }
    void charge_bytes(uint64_t n) {
        bytes_ += n;
        if (bytes_ > kTextBytes) throw BudgetExceeded{};
    }
    void charge_items(uint64_t n) {
        items_ += n;
        if (items_ > kItems) throw BudgetExceeded{};
    }

private:
    uint64_t bytes_ = 0;
    uint64_t items_ = 0;
};

// Frees the subtrees of `children` with an explicit stack: chains of thousands of operators
// build trees far deeper than the call stack allows.
template <class Node>
void release_children(std::vector<std::unique_ptr<Node>>& children) {
    std::vector<std::unique_ptr<Node>> stack = std::move(children);
    children.clear();
    while (!stack.empty()) {
        std::unique_ptr<Node> node = std::move(stack.back());
        stack.pop_back();
        for (auto& child : node->children) stack.push_back(std::move(child));
        node->children.clear();
    }
}

}  // namespace kestova::query
