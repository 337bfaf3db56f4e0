// The trainer's countdown in timer ticks (sixty to a displayed second) and its score.
#pragma once

#include <QString>

namespace Trainer {

struct Countdown {
    int hours = 0, minutes = 0, seconds = 0, ticks = 0;

    void start() { hours = 0, minutes = 0, seconds = 30, ticks = 0; }
    // One tick down; true when this tick ended the game.
    bool tick();
    bool finished() const { return hours == 0 && minutes == 0 && seconds == 0 && ticks == 0; }
    // "Осталось 29 с": whole seconds.
    QString label() const;
};

// Two digits, "0" in front of 0 … 9.
QString twoDigits(int n);
inline int score(int verno, int neverno) {
    return 10 * verno - 5 * neverno;
}
QString scoreMessage(int score);

}  // namespace Trainer
