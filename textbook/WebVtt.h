// Subtitles of a video: the cues of a WebVTT file, read into times and plain text.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace WebVtt {

struct Cue {
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString text;  // its lines joined by '\n', tags dropped and character references decoded
};

struct Track {
    QList<Cue> cues;      // by start time
    QString error;        // why the file gave no subtitles at all; empty when it was read
    QStringList skipped;  // a note for each block left out, with its line number
    // The text of every cue showing at `ms`, in file order, one under the other.
    QString textAt(qint64 ms) const;
};

// Larger than any subtitle file of a video; a bigger one is not read at all.
inline constexpr qint64 kMaxBytes = qint64(1024) * 1024;

Track parse(const QByteArray& data);
Track read(const QString& file);

}  // namespace WebVtt
