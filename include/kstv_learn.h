/*
 * kstv_learn.h: the learning store of the assistant.
 *
 * A store learns which command id ("style.h1", "fmt.currency") a user's phrase asks for and
 * remembers answers to questions, and keeps both in one per-user text file. A command is
 * predicted from an exact match of the normalised phrase, else from a perceptron over hashed word
 * and three-byte features whose softmax probability is the confidence; an answer is recalled by
 * the cosine similarity of normalised questions.
 *
 * Normalising keeps ASCII letters (lower-cased), digits, "$" and "%", folds the Spanish accented
 * letters, ñ and ü to ASCII, and turns every other byte into a single space between words.
 *
 * Nothing here reports an error: a null store or text, a phrase that normalises to empty, a
 * missing or unreadable file all leave the store as it was and give 0 where a result is returned.
 * Text is UTF-8. Output text is cut to capacity - 1 bytes (at a character boundary) and
 * zero-terminated; a null buffer or a zero capacity skips the copy but not the result.
 *
 * A store has no lock. Predicting, recalling, counting and saving only read it and may overlap;
 * teaching, remembering and loading change it and must not overlap any other call on the store.
 */
#ifndef KSTV_LEARN_H
#define KSTV_LEARN_H

#include <stddef.h>
#include <stdint.h>

#include "kstv_common.h"

typedef struct kstv_learn kstv_learn; /* a store; plain pointer, created and freed here */

/* ---- Lifetime ------------------------------------------------------------------------------
 * A store starts empty. Loading replaces its content from the file; saving must be asked for
 * (destroying does not save).
 */

/* A new empty store bound to the file at `path` (NULL or empty: a store without a file).
 * NULL only when memory runs out. Free it with kstv_learn_destroy. */
KSTV_API kstv_learn* kstv_learn_create(const char* path);

/* Frees the store without saving it. NULL does nothing. */
KSTV_API void kstv_learn_destroy(kstv_learn* store);

/* The number of phrase examples held; 0 for NULL. */
KSTV_API uint64_t kstv_learn_examples(const kstv_learn* store);

/* ---- The store file ------------------------------------------------------------------------
 * Text, one record per line: "KSTVLEARN 1", "EX <n>", n lines "<command> TAB <phrase>",
 * "AN <m>", m lines "<normalised question> TAB <answer>". A line feed inside a value is written
 * as the byte 0x01 and a TAB as 0x02 (so a 0x01 or 0x02 inside a value comes back as a line feed
 * or TAB). CR LF reads like LF.
 */

/* Replaces the content with the file's and retrains. Without a path, a readable file or the
 * "KSTVLEARN" magic on its first line the store stays as it was. Counts read past the end of the
 * file take the lines there are; a loaded store keeps the newest 2000 examples and 500 answers. */
KSTV_API void kstv_learn_load(kstv_learn* store);

/* Writes the whole store over its file: a temporary sibling is written, flushed to disk and
 * renamed over it, so a failed save (full disk, no permission, missing folder) keeps the old file. */
KSTV_API void kstv_learn_save(const kstv_learn* store);

/* ---- Commands ------------------------------------------------------------------------------ */

/* Teaches that `phrase` means `command`; the newest of equal phrases wins the exact match. At
 * most 2000 examples are kept (the oldest goes). Ignored for a NULL text, an empty command or a
 * phrase that normalises to empty. */
KSTV_API void kstv_learn_teach_command(kstv_learn* store, const char* phrase, const char* command);

/* 1 with the command id in `command` and its confidence (1.0 for an exact match, else a
 * probability of at least 0.6) in `confidence` (which may be NULL); 0 when nothing is predicted,
 * with `confidence` untouched. */
KSTV_API int32_t kstv_learn_predict_command(const kstv_learn* store, const char* phrase, char* command,
                                            size_t capacity, double* confidence);

/* ---- Answers ------------------------------------------------------------------------------- */

/* Stores the answer (which may be empty and hold line feeds and TABs) to `question`, replacing
 * the answer of a question that normalises the same. At most 500 answers are kept (the oldest
 * goes). Ignored for a NULL text or a question that normalises to empty. */
KSTV_API void kstv_learn_remember_answer(kstv_learn* store, const char* question, const char* answer);

/* 1 with the best answer in `answer` and its similarity (at least 0.85) in `confidence` (which
 * may be NULL); 0 when no stored question is similar enough, with `confidence` untouched. */
KSTV_API int32_t kstv_learn_recall_answer(const kstv_learn* store, const char* question, char* answer,
                                          size_t capacity, double* confidence);

#endif /* KSTV_LEARN_H */
