// GGUFWriter::remove, apart from the encoder.
#include "gguf_writer.hpp"

namespace kstv_llm::tooling {

void GGUFWriter::remove(const std::string& name) {
    std::erase_if(metadata_, [&](const Entry& e) { return e.key == name; });
    std::erase_if(tensors_, [&](const TensorEntry& t) { return t.name == name; });
}

}  // namespace kstv_llm::tooling
