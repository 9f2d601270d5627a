#pragma once
// Certificate layouts (".dip" files): text items placed in millimetres with size, font, alignment
// and style, their texts carrying the entry template placeholders; read, checked, written and
// listed. Nothing here needs a meet: the files are read the same way by the editor, the lists and
// the command line.

#include "core/Outcome.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace wavelo::reports {

// What a layout may hold: a page of short texts. Beyond these the reader refuses the file, naming
// the line.
inline constexpr int kDiplomMaxText = 1000;     // characters of an item's text (and font name)
inline constexpr int kDiplomMaxItems = 500;     // items of a layout
inline constexpr int kDiplomMaxPosition = 5000; // mm, either way from the page's corner
inline constexpr int kDiplomMaxSize = 1000;     // points

struct DiplomItem {
    int x = 0, y = 0; // mm from the left and top page edge
    int size = 10;    // points
    std::string text; // with placeholders; never holds ';'
    std::string font; // empty: the layout's standard font
    int align = 0;    // 0 left of the position, 1 centred on it, 2 right of it
    bool bold = false, italic = false, underline = false;
    bool operator==(const DiplomItem&) const = default;
};

struct DiplomLayout {
    std::string title;
    // "CbxTitle_<language>" of the file's HEADER, by language code in lower case: the title the
    // layout choice shows in that language.
    std::map<std::string, std::string> localTitles;
    std::string stdFont = "Arial";
    std::vector<DiplomItem> items;
    // One item is exactly "@RELAY_NAMES@": the relay swimmers as a block.
    bool hasRelayNames() const;
    // Items whose own font is the new standard font lose it.
    void setStandardFont(const std::string& font);
};

// The editor's list line of an item: "x, y   text", language text G11 for an empty text.
std::string diplomItemListText(const DiplomItem& item);

// Reads a layout. `name` names the file in messages. Lines that are neither a section, a key=value
// line, a comment nor empty, and a "count" that is not a number are errors naming the line; items
// with an empty text are dropped, missing item keys are skipped. An item beyond the limits above is
// an error naming its line.
Outcome<DiplomLayout> parseDiplomLayout(const std::string& text, const std::string& name);
Outcome<DiplomLayout> loadDiplomLayout(const std::string& path);
// The file text: HEADER (title, standard font, other keys of `keep`), OUTPUT (count and the items
// with a text as t<position>, ';' removed from texts), then the other sections of `keep`.
std::string serializeDiplomLayout(const DiplomLayout& layout, const std::string& keep = {});
// Writes the file in one step (the old file stays whole when writing fails); an empty title
// becomes language text G12.
Status saveDiplomLayout(DiplomLayout layout, const std::string& path);
// Layout files ("*.dip") of the directories, title and path, sorted by title; a layout's title in
// `language` (its "CbxTitle_" key of that language code) is preferred to its plain title.
std::vector<std::pair<std::string, std::string>> listDiplomLayouts(const std::vector<std::string>& dirs,
                                                                   const std::string& language = {});

// The layout the program offers when there is none yet: event, age group, name, club, place and
// time centred on an A4 page, the relay swimmers under them.
DiplomLayout exampleDiplomLayout();
// Writes it as "example.dip" into `dir` unless the directory already holds a layout.
Status writeExampleDiplomLayout(const std::string& dir);

// Items that lie off a page of the given size (mm): an error naming the layout, item and position.
Status checkDiplomLayout(const DiplomLayout& layout, const std::string& name, int pageWidthMm, int pageHeightMm);

} // namespace wavelo::reports
