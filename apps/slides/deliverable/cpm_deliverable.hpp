// "--deliverable-cpm": the learn-store self-test, then the CPM sample deck written as
// "Entregable1_<project>.pptx" with the report "kstv-slides-cpm-learn.txt" beside it in the
// temporary folder.
#pragma once

#include <functional>
#include <string>

#include "kstv_learn.h"

namespace kestova::slides {

inline constexpr const char* kCpmLearnStore = "kestova_slides.learn";
inline constexpr const char* kCpmReport = "kstv-slides-cpm-learn.txt";

// The package's path in the temporary folder.
std::string cpm_package_path();

// Opens the self-test's stores: kstv_learn_create unless a test puts another opener in (an empty
// one restores it).
using LearnStoreOpener = std::function<kstv_learn*(const char* path)>;
void set_learn_store_opener(LearnStoreOpener opener);

}  // namespace kestova::slides
