// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

// The playlist of the linker: an ordered list of TAP file paths and pause
// entries, and the editing rules of the window's buttons. No widgets here; the
// window hands its list box to these rules through `PlaylistItems`.
namespace c64::drunvik {

// The seven pause lengths the linker knows, in seconds, in menu order. The
// pause menu, the entry texts and the pause records all come from this table.
constexpr std::array<int, 7> kPauseSeconds = {1, 2, 4, 5, 10, 20, 40};

// Whether `seconds` is one of kPauseSeconds.
bool isPauseLength(int seconds);

// The long-pulse records of a pause of `seconds` (one of kPauseSeconds) at the
// PAL clock; empty for any other length.
std::vector<std::uint8_t> pauseRecords(int seconds);

// The link's version test: true when the file's version byte is 1, and also
// when there is no version byte to read (a missing, unreadable or short file),
// so such a file is never sent to tape64.
bool isVersion1(const std::filesystem::path& path);

// The list of items as the rules and the link job see it: items addressed by
// position, at most one selected. Implemented over the window's list box and,
// in tests, over a plain list.
class PlaylistItems {
  public:
    virtual ~PlaylistItems() = default;

    virtual int count() const = 0;
    virtual QString item(int position) const = 0;
    virtual void setItem(int position, const QString& text) = 0;
    // Inserts before `position`; `count()` appends.
    virtual void insert(int position, const QString& text) = 0;
    virtual void remove(int position) = 0;
    virtual void clear() = 0;
    // The selected position, or -1 when nothing is selected.
    virtual int selected() const = 0;
    // Selects `position`; -1 selects nothing.
    virtual void select(int position) = 0;

    // Moves the item at `from` to `to` (both valid positions).
    void move(int from, int to);
};

// A playlist held in a plain list, for work without a window (tests, the
// benchmark).
class StringListItems : public PlaylistItems {
  public:
    explicit StringListItems(QStringList items = {}, int selected = -1)
        : items_(std::move(items)), selected_(selected) {}

    int count() const override { return static_cast<int>(items_.size()); }
    QString item(int position) const override { return items_.at(position); }
    void setItem(int position, const QString& text) override { items_[position] = text; }
    void insert(int position, const QString& text) override { items_.insert(position, text); }
    void remove(int position) override { items_.removeAt(position); }
    void clear() override { items_.clear(); }
    int selected() const override { return selected_; }
    void select(int position) override { selected_ = position; }

    const QStringList& items() const { return items_; }

  private:
    QStringList items_;
    int selected_;
};

// The entry text of a pause of `seconds` (one of kPauseSeconds): ":  1s break",
// ": 10s break"; empty for any other length.
QString pauseEntryText(int seconds);

// Whether an item is a pause entry: its first character is a colon.
bool isPauseEntry(const QString& item);

// The length of a pause entry in seconds, told from its characters 3 and 4
// alone (counting from 1): "1", "2", "4", "5" at 4 give that many seconds; "0"
// at 4 with "1", "2", "4" at 3 gives 10, 20, 40. 0 for anything else.
int pauseSeconds(const QString& item);

// The name the link job hands tape64 for the converted copy of the file
// entry `item` (after -or:): the entry followed by "1".
QString convertedBaseName(const QString& item);
// The file tape64 then writes: that name under tape64's rule for its TAP
// output (tapOutputName), so the entry followed by "1.tap".
QString convertedName(const QString& item);
// The file tape64 writes for `-or:path`: the TAP module's output name rule.
QString tapOutputName(const QString& path);

// How the add-files button lists a chosen path: ".tap" is appended unless the
// fourth character from the end is a full stop.
QString withTapExtension(const QString& path);

// The editing actions. Each acts only when its selection condition holds.

// Appends the chosen paths (each through withTapExtension); with an item
// selected at s, the last one added moves to s + 1. Selects s + 1, or the
// first item when nothing was selected. Nothing happens for an empty list.
void addFiles(PlaylistItems& items, const QStringList& chosen);
// Inserts dropped files (each through withTapExtension) in their order before
// `position` (the end when it is out of the list) and selects the first of them.
void insertFiles(PlaylistItems& items, int position, const QStringList& files);
// Inserts a pause entry after the selected item (or at the end) and selects
// it; with nothing selected the first item is selected instead.
void insertPause(PlaylistItems& items, int seconds);
// Deletes the selected item; afterwards nothing is selected.
void removeSelected(PlaylistItems& items);
// Moves the selected item one place up or down; it stays selected.
void moveSelectedUp(PlaylistItems& items);
void moveSelectedDown(PlaylistItems& items);

}  // namespace c64::drunvik
