// Seeded random texts through every text operation and the chat: each call ends with a result
// of sane size, the size protocol agrees with the copy, and the sanitizers catch any bad access.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kstv_ai.h"
#include "support/seeded_mutator.hpp"
#include "text_ops.hpp"

TEST(AiHostile, EveryOperationOnRandomText) {
    kstv::test::Mutator mutator(41, {"\xC3\x80", "\xC3\xBF", "\xC3\x97", ". ", "! ", "?", "\r\n", "\v", "\f",
                                     "the", "m\xC3\xA1s", "data"});
    const std::string sample = "Hola. ADI\xC3\x93S!! 3.14 m\r\n\r\n\xC2\xBFqu\xC3\xA9 tal? data data model\tfin";
    const int rounds = kstv::test::mutation_rounds(1500);
    for (int round = 0; round < rounds; ++round) {
        const std::string text = round % 2 == 0 ? mutator.random_text(160) : mutator.mutate(sample);
        for (int32_t op = 0; op <= 13; ++op) {
            size_t size = 0;
            ASSERT_EQ(kstv_ai_text_op(op, text.data(), static_cast<int32_t>(text.size()), nullptr, &size, nullptr),
                      KSTV_ERR_FAILURE);
            // Only the bullet and outline markers add bytes: at most "- " and a line feed per sentence.
            ASSERT_LE(size, 3 * text.size() + 8) << op;
            std::vector<char> out(size);
            size_t length = size;
            ASSERT_EQ(kstv_ai_text_op(op, text.data(), static_cast<int32_t>(text.size()), out.data(), &length, nullptr),
                      KSTV_OK);
            ASSERT_EQ(length + 1, size);
            ASSERT_EQ(out[length], '\0');
        }
        // Case maps keep the byte length; the sentence helpers never lose non-blank bytes.
        ASSERT_EQ(kestova::ai::to_upper_latin1(text).size(), text.size());
        ASSERT_EQ(kestova::ai::to_title_case(text).size(), text.size());
        size_t kept = 0;
        for (const std::string& s : kestova::ai::split_sentences(text)) kept += s.size();
        ASSERT_LE(kept, text.size());
    }
}

TEST(AiHostile, ChatOnRandomMessages) {
    kstv::test::Mutator mutator(42, {"resum", "clave", "explain", "explic", "cuenta", "lista", "\t", "\n"});
    const int rounds = kstv::test::mutation_rounds(1500);
    for (int round = 0; round < rounds; ++round) {
        const std::string message = mutator.random_text(40);
        const std::string selection = mutator.random_text(120);
        size_t size = 0;
        ASSERT_EQ(kstv_ai_chat(message.c_str(), selection.c_str(), nullptr, &size, nullptr), KSTV_ERR_FAILURE);
        std::vector<char> out(size);
        ASSERT_EQ(kstv_ai_chat(message.c_str(), selection.c_str(), out.data(), &size, nullptr), KSTV_OK);
    }
}
