// Each learner's reading settings, kept with their account: the page they left the
// textbook on, the page zoom and the dark theme.
#pragma once

#include "data/Database.h"

namespace LearnerPrefs {

inline constexpr int kMinZoom = 25, kMaxZoom = 500, kDefaultZoom = 100;

struct Prefs {
    bool stored = false;  // the learner has a row: not a new learner
    int lastPage = 0;
    int zoom = kDefaultZoom;
    bool dark = false;
};

Prefs load(Database& db, int accountId);
// Each writes one setting, making the learner's row when it is the first.
void saveLastPage(Database& db, int accountId, int page);
void saveZoom(Database& db, int accountId, int zoom);
void saveDark(Database& db, int accountId, bool dark);

}  // namespace LearnerPrefs
