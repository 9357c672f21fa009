// Teaching and predicting commands, remembering and recalling answers, through the C interface.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kstv_learn.h"

namespace {

using Store = std::unique_ptr<kstv_learn, decltype(&kstv_learn_destroy)>;

// The deleter type is a plain function pointer, so the destroy function has to be handed over with
// the pointer; a Store cannot be built from the pointer alone.
Store make_store(const char* path = nullptr) { return Store(kstv_learn_create(path), &kstv_learn_destroy); }

// After a miss the defaults remain: found 0, an empty command and confidence -1, a value no hit
// gives.
struct Prediction {
    int32_t found = 0;
    std::string command;
    double confidence = -1;
};

using Lookup = int32_t (*)(const kstv_learn*, const char*, char*, size_t, double*);

// Runs either lookup, since both share one signature. The buffer starts as "unchanged" and is
// copied only on a hit, so a hit that forgot to write its text would show up as that word instead
// of passing as empty.
Prediction look_up(Lookup lookup, const kstv_learn* store, const char* text) {
    Prediction p;
    char buffer[512] = "unchanged";
    p.found = lookup(store, text, buffer, sizeof buffer, &p.confidence);
    if (p.found) p.command = buffer;
    return p;
}

Prediction predict(const kstv_learn* store, const char* phrase) {
    return look_up(kstv_learn_predict_command, store, phrase);
}

Prediction recall(const kstv_learn* store, const char* question) {
    return look_up(kstv_learn_recall_answer, store, question);
}

}  // namespace

// The bytes C3 AD are an accented i, so the phrase differs from the taught one in both case and
// accent. An exact match reports exactly 1.0, hence the comparison without tolerance.
TEST(LearnCommands, ExactMatchAcrossCaseAndAccents) {
    auto store = make_store();
    kstv_learn_teach_command(store.get(), "titulo", "style.h1");
    const Prediction p = predict(store.get(), "T\xC3\xADtulo");
    EXPECT_EQ(p.found, 1);
    EXPECT_EQ(p.command, "style.h1");
    EXPECT_EQ(p.confidence, 1.0);
}

TEST(LearnCommands, IgnoredTeachesAndEmptyPredictions) {
    auto store = make_store();
    kstv_learn_teach_command(store.get(), " ?!, ", "style.h1");  // normalises to empty
    kstv_learn_teach_command(store.get(), "titulo", "");          // empty command
    kstv_learn_teach_command(store.get(), nullptr, "style.h1");
    kstv_learn_teach_command(store.get(), "titulo", nullptr);
    // All four calls must leave the count at 0. The lookup of "titulo" that follows would also
    // expose an entry stored with the empty or the null command.
    EXPECT_EQ(kstv_learn_examples(store.get()), 0u);
    EXPECT_EQ(predict(store.get(), "titulo").found, 0);
    EXPECT_EQ(predict(store.get(), " ?!, ").found, 0);
    EXPECT_EQ(predict(store.get(), nullptr).found, 0);

    // A null store does nothing and answers 0.
    kstv_learn_teach_command(nullptr, "titulo", "style.h1");
    EXPECT_EQ(kstv_learn_examples(nullptr), 0u);
    EXPECT_EQ(predict(nullptr, "titulo").found, 0);
    kstv_learn_load(nullptr);
    kstv_learn_save(nullptr);
}

TEST(LearnCommands, ConfidenceUntouchedOnMissAndNullBufferStillAnswers) {
    auto store = make_store();
    kstv_learn_teach_command(store.get(), "negrita", "font.bold");
    // -7 lies outside any real confidence, so a write during the miss cannot go unnoticed.
    double confidence = -7;
    EXPECT_EQ(kstv_learn_predict_command(store.get(), "cursiva", nullptr, 0, &confidence), 0);
    EXPECT_EQ(confidence, -7);
    EXPECT_EQ(kstv_learn_predict_command(store.get(), "negrita", nullptr, 0, &confidence), 1);
    EXPECT_EQ(confidence, 1.0);
    EXPECT_EQ(kstv_learn_predict_command(store.get(), "negrita", nullptr, 0, nullptr), 1);

    // A short buffer takes capacity - 1 bytes and the zero.
    char small[5] = "xxxx";
    // The command "font.bold" needs ten bytes with its zero; five hold "font" and the zero. The
    // cut still counts as a hit and returns 1.
    EXPECT_EQ(kstv_learn_predict_command(store.get(), "negrita", small, sizeof small, nullptr), 1);
    EXPECT_STREQ(small, "font");
}

// Both phrases carry the same command, so training never finds a wrong label to correct. "moneda"
// is part of both phrases but equals neither, and without an exact match nothing is answered.
TEST(LearnCommands, SingleLabelPredictsOnlyExactMatches) {
    auto store = make_store();
    kstv_learn_teach_command(store.get(), "formato moneda", "fmt.currency");
    kstv_learn_teach_command(store.get(), "poner moneda", "fmt.currency");
    EXPECT_EQ(predict(store.get(), "formato moneda").found, 1);
    EXPECT_EQ(predict(store.get(), "moneda").found, 0);  // every weight stays 0
}

TEST(LearnCommands, PerceptronGeneralisesOverTwoLabels) {
    auto store = make_store();
    kstv_learn_teach_command(store.get(), "formato moneda", "fmt.currency");
    kstv_learn_teach_command(store.get(), "texto en negrita", "font.bold");
    // The second teach misclassifies "texto en negrita" as fmt.currency and moves the weights.
    const Prediction bold = predict(store.get(), "negrita por favor");
    EXPECT_EQ(bold.found, 1);
    EXPECT_EQ(bold.command, "font.bold");
    EXPECT_GE(bold.confidence, 0.6);
    EXPECT_LT(bold.confidence, 1.0);
    // A phrase unlike both scores 0 everywhere: probability 1/2, below the threshold.
    EXPECT_EQ(predict(store.get(), "zzz").found, 0);
}

TEST(LearnCommands, LaterTeachWinsTheExactMatch) {
    auto store = make_store();
    kstv_learn_teach_command(store.get(), "titulo", "style.h1");
    kstv_learn_teach_command(store.get(), "T\xC3\xADtulo", "style.h2");
    // Both phrases normalise to the same text, yet both stay as examples; only the exact lookup is
    // replaced by the newer command.
    EXPECT_EQ(kstv_learn_examples(store.get()), 2u);
    EXPECT_EQ(predict(store.get(), "titulo").command, "style.h2");
}

TEST(LearnCommands, TwoThousandExamplesKeptAndDroppedPhraseStillExact) {
    auto store = make_store();
    // The loop runs from 0 to 2000 inclusive, which is 2001 teaches, one more than the store
    // keeps.
    for (int i = 0; i <= 2000; ++i)
        kstv_learn_teach_command(store.get(), ("frase " + std::to_string(i)).c_str(),
                                 ("cmd." + std::to_string(i % 7)).c_str());
    EXPECT_EQ(kstv_learn_examples(store.get()), 2000u);
    // "frase 0" is the oldest example and the one dropped, but its exact match outlives it. Its
    // command is cmd.0 because 0 % 7 is 0.
    const Prediction first = predict(store.get(), "frase 0");
    EXPECT_EQ(first.found, 1);
    EXPECT_EQ(first.command, "cmd.0");
    EXPECT_EQ(first.confidence, 1.0);
}

TEST(LearnAnswers, RememberRecallReplaceAndLimit) {
    auto store = make_store();
    EXPECT_EQ(recall(store.get(), "capital de francia").found, 0);  // no answers

    // The literal is split after BF because the C of "Capital" is a hex digit and would otherwise
    // become part of the escape.
    kstv_learn_remember_answer(store.get(), "\xC2\xBF" "Capital de Francia?", "Par\xC3\xADs");
    Prediction p = recall(store.get(), "capital de francia");
    EXPECT_EQ(p.found, 1);
    EXPECT_EQ(p.command, "Par\xC3\xADs");
    EXPECT_NEAR(p.confidence, 1.0, 1e-6);

    // The same normalised question replaces only the answer.
    kstv_learn_remember_answer(store.get(), "CAPITAL DE FRANCIA", "");
    // An empty answer is still a hit. As look_up fills its buffer with "unchanged" first, reading
    // "" back shows that the terminating zero was written.
    p = recall(store.get(), "capital de francia");
    EXPECT_EQ(p.found, 1);
    EXPECT_EQ(p.command, "");

    EXPECT_EQ(recall(store.get(), "receta de tortilla").found, 0);  // similarity 0
    kstv_learn_remember_answer(store.get(), " !! ", "nada");          // normalises to empty
    kstv_learn_remember_answer(store.get(), "pregunta", nullptr);
    EXPECT_EQ(recall(store.get(), "pregunta").found, 0);

    // The 501st question pushes out the oldest.
    for (int i = 0; i < 500; ++i)
        kstv_learn_remember_answer(store.get(), ("pregunta numero " + std::to_string(i)).c_str(), "r");
    // One question was held before the loop, so its 500 additions make 501 and the capital
    // question goes. "pregunta numero 0" is then the oldest one left and must still be found.
    EXPECT_EQ(recall(store.get(), "capital de francia").found, 0);
    EXPECT_EQ(recall(store.get(), "pregunta numero 0").found, 1);
}
