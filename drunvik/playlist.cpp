// SPDX-License-Identifier: GPL-2.0-or-later
#include "playlist.h"

#include "tap_image.h"

#include <QFile>

#include <algorithm>

namespace c64::drunvik {

// Carries out the edits behind the playlist buttons and converts between pause lengths, entry
// texts and file names. The editing functions reach the list only through PlaylistItems, so the
// same rules serve a list box or a plain list. Adding and reordering go through move, which reads
// the text before removing it and treats the target as a position in the shortened list: moving 1
// to 3 in A B C D gives A C D B. Selection is not carried along, so callers select again after
// each move.
void PlaylistItems::move(int from, int to) {
    if (from == to) {
        return;
    }
    const QString text = item(from);
    remove(from);
    insert(to, text);
}

bool isPauseLength(int seconds) {
    return std::find(kPauseSeconds.begin(), kPauseSeconds.end(), seconds) != kPauseSeconds.end();
}

std::vector<std::uint8_t> pauseRecords(int seconds) {
    if (!isPauseLength(seconds)) {
        return {};
    }
    return tap::longPulseRecords(static_cast<std::uint64_t>(seconds) * tap::kPalClock);
}

bool isVersion1(const std::filesystem::path& path) {
    return tap::readVersionByte(path).value_or(1) == 1;
}

QString pauseEntryText(int seconds) {
    if (!isPauseLength(seconds)) {
        return {};
    }
    // The width of 2 pads one-digit lengths with a space, which keeps the last digit at index 3,
    // where pauseSeconds looks for it.
    return QStringLiteral(": %1s break").arg(seconds, 2);
}

bool isPauseEntry(const QString& item) {
    return item.startsWith(QLatin1Char(':'));
}

int pauseSeconds(const QString& item) {
    if (item.size() < 4) {
        return 0;
    }
    const QChar third = item[2];
    const QChar fourth = item[3];
    if (fourth == u'1' || fourth == u'2' || fourth == u'4' || fourth == u'5') {
        return fourth.digitValue();
    }
    // A zero needs its tens digit: ": 20s break" has '2' at index 2 and '0' at index 3, giving 20.
    if (fourth == u'0' && (third == u'1' || third == u'2' || third == u'4')) {
        return third.digitValue() * 10;
    }
    return 0;
}

QString convertedBaseName(const QString& item) {
    return item + QLatin1Char('1');
}

QString convertedName(const QString& item) {
    return tapOutputName(convertedBaseName(item));
}

QString tapOutputName(const QString& path) {
    const std::string name = tap::tapOutputName(QFile::encodeName(path).toStdString());
    return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

QString withTapExtension(const QString& path) {
    // Any character may follow the full stop, so "a.prg" stays as it is while "a.c" becomes
    // "a.c.tap".
    if (path.size() >= 4 && path[path.size() - 4] == u'.') {
        return path;
    }
    return path + QStringLiteral(".tap");
}

void addFiles(PlaylistItems& items, const QStringList& chosen) {
    if (chosen.isEmpty()) {
        return;
    }
    const int selected = items.selected();
    for (const QString& path : chosen) {
        items.insert(items.count(), withTapExtension(path));
    }
    if (selected >= 0) {
        // Only the last new entry moves: with B selected in A B C, adding X and Y gives A B Y C X.
        items.move(items.count() - 1, selected + 1);
        items.select(selected + 1);
    } else {
        items.select(0);
    }
}

void insertFiles(PlaylistItems& items, int position, const QStringList& files) {
    if (files.isEmpty()) {
        return;
    }
    if (position < 0 || position > items.count()) {
        position = items.count();
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        // Adding i keeps the files in their given order; a fixed position would reverse them.
        items.insert(position + static_cast<int>(i), withTapExtension(files[i]));
    }
    items.select(position);
}

void insertPause(PlaylistItems& items, int seconds) {
    const QString text = pauseEntryText(seconds);
    if (text.isEmpty()) {
        return;
    }
    const int selected = items.selected();
    items.insert(items.count(), text);
    if (selected >= 0) {
        items.move(items.count() - 1, selected + 1);
        items.select(selected + 1);
    } else {
        items.select(0);
    }
}

void removeSelected(PlaylistItems& items) {
    const int selected = items.selected();
    if (selected < 0) {
        return;
    }
    items.remove(selected);
    // StringListItems keeps its selected index on removal, so without this the following item
    // would become selected.
    items.select(-1);
}

void moveSelectedUp(PlaylistItems& items) {
    const int selected = items.selected();
    // Covers both no selection (-1) and the first item (0).
    if (selected < 1) {
        return;
    }
    items.move(selected, selected - 1);
    items.select(selected - 1);
}

void moveSelectedDown(PlaylistItems& items) {
    const int selected = items.selected();
    if (selected < 0 || selected >= items.count() - 1) {
        return;
    }
    items.move(selected, selected + 1);
    items.select(selected + 1);
}

}  // namespace c64::drunvik
