// The fixed catalogue of recommended models of the model hub.
#pragma once

#include <array>

namespace kestova::models {

struct RecommendedModel {
    const char* name;
    const char* repo;
    const char* file;
    const char* arch;
    const char* quant;
    const char* rating;
};

inline constexpr int kRecommendedCount = 4;

// The rows in catalogue order.
const std::array<RecommendedModel, kRecommendedCount>& recommended_models();

}  // namespace kestova::models
