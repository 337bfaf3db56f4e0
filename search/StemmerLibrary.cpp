// The Snowball stemmers, loaded at the first search rather than at every start (their tables
// cost each start about 0.7 MB of relocated data). The functions the search uses are
// defined here and pass each call on to the library.
#include <libstemmer.h>

#include "data/Errors.h"
#include "data/LazyLibrary.h"

namespace {
LazyLibrary<AppError>& library() {
    static LazyLibrary<AppError> lib("libstemmer.so.0d", "стеммеров Snowball", "libstemmer0d");
    return lib;
}
}  // namespace

// Each function finds its counterpart once and calls it.
#define STEM_FORWARD(...) LAZY_FORWARD(library(), __VA_ARGS__)

STEM_FORWARD(sb_stemmer*, sb_stemmer_new, (const char* algorithm, const char* charenc),
             (algorithm, charenc))
STEM_FORWARD(void, sb_stemmer_delete, (sb_stemmer * stemmer), (stemmer))
STEM_FORWARD(const sb_symbol*, sb_stemmer_stem,
             (sb_stemmer * stemmer, const sb_symbol* word, int size), (stemmer, word, size))
STEM_FORWARD(int, sb_stemmer_length, (sb_stemmer * stemmer), (stemmer))
