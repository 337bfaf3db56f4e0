// The trainer's countdown in timer ticks (sixty to a displayed second) and its score.
#include "trainer/Countdown.h"

namespace Trainer {

bool Countdown::tick() {
    if (--ticks < 0) {
        --seconds;
        ticks = 59;
    }
    if (seconds < 0) {
        --minutes;
        seconds = 59;
    }
    if (minutes < 0) {
        --hours;
        minutes = 59;
    }
    return finished();
}

QString twoDigits(int n) {
    return n <= 9 ? QStringLiteral("0") + QString::number(n) : QString::number(n);
}

QString Countdown::label() const {
    // Whole seconds: hundredths running past are read by nobody and distract the typing.
    return QStringLiteral("Осталось %1 с").arg(seconds);
}

QString scoreMessage(int score) {
    return QStringLiteral("Ваши очки равны: ") + QString::number(score);
}

}  // namespace Trainer
