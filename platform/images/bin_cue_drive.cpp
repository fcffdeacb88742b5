#include "bin_cue_drive.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "cd_text_packs.h"
#include "failure.h"
#include "image_drive.h"
#include "quoted_text.h"
#include "sheet_text.h"

namespace cda_platform {

namespace {

enum class file_kind { little_endian, big_endian, sound };

struct cue_file {
    std::string name;
    file_kind kind;
    size_t line;
};

// A place in the sheet's files: sectors from the start of one of them.
struct cue_mark {
    size_t file = 0;
    int64_t sector = -1;
    size_t line = 0;
    int number = -1;  // of the INDEX
    bool operator<(const cue_mark &other) const
    {
        return file != other.file ? file < other.file : sector < other.sector;
    }
};

struct cue_track {
    int number;
    bool data;
    uint32_t sector_bytes;  // in the file: 2,352 raw, 2,048 and others for cooked data
    size_t line;
    int64_t pregap = 0, postgap = 0;  // sectors of silence
    std::vector<cue_mark> indexes;
    uint8_t flags = 0;  // FLAGS, as the table's control bits
    const cue_mark *index_01() const
    {
        for (const cue_mark &m : indexes)
            if (m.number == 1)
                return &m;
        return nullptr;
    }
};

struct cue_sheet {
    std::vector<cue_file> files;
    std::vector<cue_track> tracks;
    disc_text text;
    std::string cd_text_file;  // CDTEXTFILE, as the sheet names it
    size_t cd_text_line = 0;
    std::vector<std::string> notes;  // "line N: ..."
};

// Words separated by blanks; a double-quoted word may hold blanks.
std::vector<std::string> split_words(const std::string &line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            i++;
            continue;
        }
        std::string word;
        if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            word = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            i = end == std::string::npos ? line.size() : end + 1;
        } else {
            size_t end = line.find_first_of(" \t", i);
            word = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? line.size() : end;
        }
        words.push_back(word);
    }
    return words;
}

std::string two_digits(int number)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", number);
    return text;
}

std::string mark_name(int index, int track, size_t line)
{
    return "INDEX " + two_digits(index) + " of TRACK " + two_digits(track) + " (line " +
           std::to_string(line) + ")";
}

// The name of a FILE line written without quotes: all between FILE and the type, blanks
// and all, as peers read `FILE My Album.wav WAVE`.
std::string unquoted_name(const std::string &line, const std::string &type)
{
    size_t begin = line.find_first_not_of(" \t");
    begin = line.find_first_of(" \t", begin);
    begin = line.find_first_not_of(" \t", begin);
    size_t end = line.find_last_not_of(" \t");
    end = end + 1 - type.size();
    while (end > begin && (line[end - 1] == ' ' || line[end - 1] == '\t'))
        end--;
    return line.substr(begin, end - begin);
}

struct track_mode {
    const char *name;
    uint32_t sector_bytes;
};
constexpr track_mode TRACK_MODES[] = {
    {"AUDIO", SECTOR_BYTES},
    {"MODE1/2352", SECTOR_BYTES},
    {"MODE2/2352", SECTOR_BYTES},
    {"CDI/2352", SECTOR_BYTES},
    {"MODE1/2048", DATA_SECTOR_BYTES},
    {"MODE2/2048", DATA_SECTOR_BYTES},
    {"MODE2/2324", 2324},
    {"MODE2/2336", 2336},
    {"CDI/2336", 2336},
};

// A line of the sheet: its words, its text and its number.
struct cue_line {
    const std::vector<std::string> &words;
    const std::string &text;
    size_t number;
};

// FILE name type: the data of the tracks that follow. A name without quotes is all between
// FILE and the type.
bool read_file_line(const cue_line &line, cue_sheet &sheet, std::string *error)
{
    const std::vector<std::string> &words = line.words;
    bool quoted = line.text.find('"') != std::string::npos;
    if (words.size() < 3 || (quoted && words.size() != 3) || words[1].empty())
        return fail(error, "FILE needs a name and a type");
    const std::string &type = words.back();
    std::string name = quoted ? words[1] : unquoted_name(line.text, type);
    if (name.find('\0') != std::string::npos)
        return fail(error, "the FILE name " + quoted_text(name) + " holds a NUL byte");
    file_kind kind;
    if (same_word(type, "BINARY"))
        kind = file_kind::little_endian;
    else if (same_word(type, "MOTOROLA"))
        kind = file_kind::big_endian;
    else if (same_word(type, "WAVE") || same_word(type, "AIFF") || same_word(type, "FLAC"))
        kind = file_kind::sound;
    else
        return fail(error, "FILE type " + quoted_text(type) +
                               " (BINARY, MOTOROLA, WAVE, AIFF and FLAC are read)");
    sheet.files.push_back(cue_file{name, kind, line.number});
    return true;
}

// TRACK number mode, numbers going up.
bool read_track_line(const cue_line &line, cue_sheet &sheet, std::string *error)
{
    const std::vector<std::string> &words = line.words;
    int64_t number;
    if (sheet.files.empty())
        return fail(error, "TRACK before FILE");
    if (words.size() != 3 || !parse_decimal(words[1], 2, &number) || number == 0)
        return fail(error, "TRACK needs a number from 1 to 99 and a mode");
    if (!sheet.tracks.empty() && number <= sheet.tracks.back().number)
        return fail(error, "TRACK " + words[1] + " after TRACK " +
                               two_digits(sheet.tracks.back().number) +
                               " (tracks go up in number)");
    const track_mode *mode = nullptr;
    for (const track_mode &m : TRACK_MODES)
        if (same_word(words[2], m.name))
            mode = &m;
    if (!mode)
        return fail(error, "track mode " + quoted_text(words[2]) +
                               " (AUDIO, MODE1/2352, MODE2/2352, CDI/2352 and the data modes "
                               "MODE1/2048, MODE2/2048, MODE2/2324, MODE2/2336 and CDI/2336 are "
                               "read)");
    bool data = mode != &TRACK_MODES[0];
    if (data && mode->sector_bytes != SECTOR_BYTES && sheet.files.back().kind == file_kind::sound)
        return fail(error, "a data track of " + std::to_string(mode->sector_bytes) +
                               "-byte sectors in a sound file");
    sheet.tracks.push_back(
        cue_track{static_cast<int>(number), data, mode->sector_bytes, line.number, 0, 0, {}});
    return true;
}

// FLAGS DCP 4CH PRE SCMS: a track's control bits (SCMS, the serial copy flag, is not one).
bool read_flags_line(const cue_line &line, cue_sheet &sheet, std::string *error)
{
    if (sheet.tracks.empty())
        return fail(error, "FLAGS before TRACK");
    constexpr struct {
        const char *word;
        uint8_t bit;
    } FLAG_WORDS[] = {{"DCP", TOC_COPY_PERMITTED},
                      {"4CH", TOC_FOUR_CHANNEL},
                      {"PRE", TOC_PRE_EMPHASIS},
                      {"SCMS", 0}};
    for (size_t i = 1; i < line.words.size(); i++) {
        bool known = false;
        for (const auto &flag : FLAG_WORDS)
            if (same_word(line.words[i], flag.word)) {
                sheet.tracks.back().flags |= flag.bit;
                known = true;
            }
        if (!known)
            return fail(error, "flag " + quoted_text(line.words[i]) +
                                   " (DCP, 4CH, PRE and SCMS are flags)");
    }
    return true;
}

// PREGAP or POSTGAP mm:ss:ff: silence before a track's first INDEX or after its last.
bool read_gap_line(const cue_line &line, cue_sheet &sheet, std::string *error)
{
    const std::string &command = line.words[0];
    bool pregap = same_word(command, "PREGAP");
    int64_t sectors;
    if (sheet.tracks.empty())
        return fail(error, command + " before TRACK");
    cue_track &track = sheet.tracks.back();
    std::string out_of_range;
    if (line.words.size() != 2 || !parse_msf(line.words[1], &sectors, &out_of_range))
        return fail(error, command + " needs mm:ss:ff" +
                               (out_of_range.empty() ? "" : ": " + out_of_range));
    if (pregap && (!track.indexes.empty() || track.pregap))
        return fail(error, "PREGAP after INDEX or PREGAP (it comes before a track's first INDEX)");
    if (!pregap && (!track.index_01() || track.postgap))
        return fail(
            error,
            "POSTGAP before INDEX 01 or after POSTGAP (it comes after a track's last INDEX)");
    (pregap ? track.pregap : track.postgap) = sectors;
    return true;
}

// INDEX number mm:ss:ff, a place in the FILE before it; indexes count up from 00 or 01.
bool read_index_line(const cue_line &line, cue_sheet &sheet, std::string *error)
{
    const std::vector<std::string> &words = line.words;
    int64_t number, sector;
    if (sheet.tracks.empty())
        return fail(error, "INDEX before TRACK");
    cue_track &track = sheet.tracks.back();
    std::string out_of_range;
    if (words.size() != 3 || !parse_decimal(words[1], 2, &number) ||
        !parse_msf(words[2], &sector, &out_of_range))
        return fail(error, "INDEX needs a number and mm:ss:ff" +
                               (out_of_range.empty() ? "" : ": " + out_of_range));
    if (track.postgap)
        return fail(error, "INDEX after POSTGAP");
    int previous = track.indexes.empty() ? -1 : track.indexes.back().number;
    bool in_order = number == 0   ? previous == -1
                    : number == 1 ? previous <= 0
                                  : previous == number - 1;
    if (!in_order)
        return fail(error,
                    "INDEX " + words[1] +
                        (previous < 0 ? " first in TRACK "
                                      : " after INDEX " + two_digits(previous) + " in TRACK ") +
                        two_digits(track.number) + " (indexes count up from 00 or 01)");
    track.indexes.push_back(
        cue_mark{sheet.files.size() - 1, sector, line.number, static_cast<int>(number)});
    return true;
}

// The value of a line after its first `skip` words: the quoted text (to the last quote,
// so that quotes within it stay), or the rest of the line; as UTF-8. Each value is UTF-8
// where its bytes are, else Windows-1252: one line an editor saved in Latin-1 leaves the
// other names of the sheet as they are.
std::string text_value(const cue_line &line, size_t skip)
{
    size_t begin = 0;
    for (size_t k = 0; k < skip; k++) {
        begin = line.text.find_first_not_of(" \t", begin);
        begin = line.text.find_first_of(" \t", begin);
    }
    begin = line.text.find_first_not_of(" \t", begin);
    if (begin == std::string::npos)
        return "";
    size_t end = line.text.find_last_not_of(" \t") + 1;
    if (line.text[begin] == '"') {
        size_t last = line.text.rfind('"');
        begin++;
        end = last >= begin ? last : end;
    }
    std::string value = line.text.substr(begin, end - begin);
    return valid_utf8(value) ? value : utf8_of_windows_1252(value);
}

// A CD-Text field (TITLE, PERFORMER... CD_TEXT_FIELDS): the disc's before the first TRACK,
// a track's after its TRACK.
bool read_text_line(const cue_line &line, cue_sheet &sheet, std::string *)
{
    text_fields &fields =
        sheet.tracks.empty() ? sheet.text.disc : sheet.text.tracks[sheet.tracks.back().number];
    std::string *field = text_field(fields, line.words[0]);
    if (field)
        *field = text_value(line, 1);
    return true;
}

// REM GENRE, REM DATE and REM COMMENT before the first TRACK; other remarks are remarks.
bool read_remark_line(const cue_line &line, cue_sheet &sheet, std::string *)
{
    if (line.words.size() < 2 || !sheet.tracks.empty())
        return true;
    for (auto [name, member] : {std::pair{"GENRE", &sheet.text.genre},
                                {"DATE", &sheet.text.date},
                                {"COMMENT", &sheet.text.comment}})
        if (same_word(line.words[1], name))
            *member = text_value(line, 2);
    return true;
}

// CATALOG (13 digits) before the first TRACK, ISRC (12 letters and digits) after it; a
// value of another form is noted and left out.
bool read_code_line(const cue_line &line, cue_sheet &sheet, std::string *)
{
    bool catalog = same_word(line.words[0], "CATALOG");
    std::string value = line.words.size() == 2 ? line.words[1] : "";
    bool valid = catalog ? is_catalog(value) : is_isrc(value);
    bool placed = catalog == sheet.tracks.empty();
    if (!valid || !placed) {
        sheet.notes.push_back(
            "line " + std::to_string(line.number) + ": " + quoted_text(line.text) + " left out (" +
            (!placed ? catalog ? "CATALOG comes before the first TRACK" : "ISRC comes after a TRACK"
             : catalog ? "a catalog number is 13 digits"
                       : "an ISRC is 12 letters and digits") +
            ")");
        return true;
    }
    if (catalog)
        sheet.text.catalog = value;
    else
        sheet.text.tracks[sheet.tracks.back().number].isrc = value;
    return true;
}

// CDTEXTFILE before the first TRACK: a file of the disc's CD-Text packs, for the names the
// sheet's own lines do not give.
bool read_cd_text_file_line(const cue_line &line, cue_sheet &sheet, std::string *)
{
    if (!sheet.tracks.empty() || line.words.size() != 2 || !sheet.cd_text_file.empty()) {
        sheet.notes.push_back("line " + std::to_string(line.number) + ": " +
                              quoted_text(line.text) +
                              " left out (one CDTEXTFILE, before the first TRACK)");
        return true;
    }
    sheet.cd_text_file = line.words[1];
    sheet.cd_text_line = line.number;
    return true;
}

// The statements a drive serves; remarks other than these are not among them.
struct cue_statement {
    const char *keyword;
    bool (*read)(const cue_line &, cue_sheet &, std::string *);
};
constexpr cue_statement CUE_STATEMENTS[] = {
    {"FILE", read_file_line},
    {"TRACK", read_track_line},
    {"FLAGS", read_flags_line},
    {"PREGAP", read_gap_line},
    {"POSTGAP", read_gap_line},
    {"INDEX", read_index_line},
// clang-format off
#define CDA_TEXT_STATEMENT(member, keyword, pack_type) {#keyword, read_text_line},
    CD_TEXT_FIELDS(CDA_TEXT_STATEMENT)
#undef CDA_TEXT_STATEMENT
    // clang-format on
    {"REM", read_remark_line},
    {"CATALOG", read_code_line},
    {"ISRC", read_code_line},
    {"CDTEXTFILE", read_cd_text_file_line},
};

bool parse_sheet(const std::vector<std::string> &lines, cue_sheet *sheet, std::string *error)
{
    for (size_t i = 0; i < lines.size(); i++) {
        std::vector<std::string> words = split_words(lines[i]);
        if (words.empty())
            continue;
        std::string why;
        for (const cue_statement &statement : CUE_STATEMENTS)
            if (same_word(words[0], statement.keyword) &&
                !statement.read(cue_line{words, lines[i], i + 1}, *sheet, &why))
                return fail(error, "line " + std::to_string(i + 1) + ": " + why);
    }
    if (sheet->tracks.empty())
        return fail(error, "no TRACK");
    // Each place comes after the one the sheet gave before it; only a track's INDEX 01 may
    // lie where its own INDEX 00 does (a pregap of no length).
    const cue_mark *previous = nullptr;
    int previous_track = 0;
    for (const cue_track &track : sheet->tracks) {
        if (!track.index_01())
            return fail(error, "TRACK " + two_digits(track.number) + " (line " +
                                   std::to_string(track.line) + ") has no INDEX 01");
        for (const cue_mark &mark : track.indexes) {
            bool after = !previous || *previous < mark ||
                         (!(mark < *previous) && mark.number == 1 && previous->number == 0 &&
                          &mark != &track.indexes[0]);
            if (!after) {
                std::string where = mark < *previous ? " before " : " where ";
                if (mark.number == 1 && previous->number == 1)
                    return fail(error, "line " + std::to_string(mark.line) + ": TRACK " +
                                           two_digits(track.number) + " starts" + where + "TRACK " +
                                           two_digits(previous_track) + " starts (line " +
                                           std::to_string(previous->line) + ")");
                return fail(error, "line " + std::to_string(mark.line) + ": " +
                                       mark_name(mark.number, track.number, mark.line) + " lies" +
                                       where +
                                       mark_name(previous->number, previous_track, previous->line));
            }
            previous = &mark;
            previous_track = track.number;
        }
    }
    return true;
}

// A FILE of the sheet as the disc takes it.
struct placed_file {
    size_t source = image_layout::SILENCE;  // none for the sectors of cooked data
    uint64_t samples = 0;  // what the source holds
    uint64_t sectors = 0;
};

// The sheet's files one after another, with the silence of the gaps where the sheet puts
// it, and where each track starts.
class disc_builder {
public:
    disc_builder(image_layout &layout, const std::vector<placed_file> &files)
        : layout_(layout), files_(files)
    {
    }

    // Appends the files' sectors up to `sector` of `file`.
    void advance_to(size_t file, int64_t sector)
    {
        while (file_ < file) {
            append_file(files_[file_].sectors);
            file_++;
            position_ = 0;
        }
        append_file(static_cast<uint64_t>(sector));
    }
    void to_the_end()
    {
        advance_to(files_.size() - 1, static_cast<int64_t>(files_.back().sectors));
    }

private:
    // Up to `sector` of the current file; a sound file's last sector padded with silence.
    void append_file(uint64_t sector)
    {
        const placed_file &file = files_[file_];
        uint64_t from = position_ * SECTOR_SAMPLES, to = sector * SECTOR_SAMPLES;
        position_ = sector;
        if (file.source == image_layout::SILENCE) {
            layout_.append_unreadable(to - from);
            return;
        }
        uint64_t held = to < file.samples ? to : file.samples;
        if (held > from)
            layout_.append(file.source, from, held - from);
        layout_.append_silence(to - (held > from ? held : from));
    }

    image_layout &layout_;
    const std::vector<placed_file> &files_;
    size_t file_ = 0;
    uint64_t position_ = 0;
};

// The size of the sectors of each FILE, from its tracks; a file's tracks share one.
bool sector_sizes(const cue_sheet &sheet, std::vector<uint32_t> *sizes, std::string *error)
{
    sizes->assign(sheet.files.size(), 0);
    for (const cue_track &track : sheet.tracks) {
        const cue_file &file = sheet.files[track.indexes.front().file];
        uint32_t &size = (*sizes)[track.indexes.front().file];
        for (const cue_mark &mark : track.indexes)
            if (mark.file != track.indexes.front().file && track.sector_bytes != SECTOR_BYTES)
                return fail(error, "TRACK " + two_digits(track.number) + " (line " +
                                       std::to_string(track.line) + ") of " +
                                       std::to_string(track.sector_bytes) +
                                       "-byte sectors spans two files");
        if (size && size != track.sector_bytes)
            return fail(error, "line " + std::to_string(track.line) + ": TRACK " +
                                   two_digits(track.number) + " of " +
                                   std::to_string(track.sector_bytes) + "-byte sectors in " +
                                   quoted_text(file.name) + ", whose tracks before it have " +
                                   std::to_string(size) + "-byte sectors (one size to a file)");
        size = track.sector_bytes;
    }
    for (uint32_t &size : *sizes)
        if (!size)
            size = SECTOR_BYTES;
    return true;
}

// Where each FILE is, each name looked up and noted once; after the first name that is
// not there the names are taken as written, as the sheet is refused at it. A sheet whose only file
// is absent is read from the .bin named like the sheet (a sheet copied from a disc of another
// name), with a note.
void find_files(const std::string &cue_path, const cue_sheet &sheet,
                std::vector<std::string> *paths, std::vector<std::string> *notes)
{
    file_finder finder(cue_path);
    bool one_name = true;
    for (const cue_file &file : sheet.files)
        one_name = one_name && file.name == sheet.files[0].name;
    paths->clear();
    std::set<std::string> noted;
    for (const cue_file &file : sheet.files) {
        const file_finder::found &found = finder.find(file.name);
        paths->push_back(found.path);
        if (found.elsewhere && noted.insert(file.name).second)
            notes->push_back("line " + std::to_string(file.line) + ": FILE " +
                             quoted_text(file.name) + " read as " + quoted_text(found.path) +
                             ", beside the sheet");
        if (!found.exists && !one_name) {
            for (size_t i = paths->size(); i < sheet.files.size(); i++)
                paths->push_back(file_beside(cue_path, sheet.files[i].name));
            return;
        }
    }
    const cue_file &only = sheet.files[0];
    if (!one_name || only.kind == file_kind::sound || finder.find(only.name).exists)
        return;
    size_t slash = cue_path.find_last_of("/\\");
    std::string base = cue_path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (has_extension(base, ".cue"))
        base.resize(base.size() - 4);
    file_finder::found bin = finder.beside_sheet(base + ".bin");
    if (!bin.exists)
        return;
    for (std::string &path : *paths)
        path = bin.path;
    notes->push_back("line " + std::to_string(only.line) + ": FILE " + quoted_text(only.name) +
                     " is not there; read " + quoted_text(bin.path) +
                     ", the .bin named like the sheet");
}

// What `from` gives that *to lacks.
void fill_missing_fields(text_fields *to, const text_fields &from)
{
    for (const text_field_name &field : TEXT_FIELD_NAMES)
        if ((to->*field.member).empty())
            to->*field.member = from.*field.member;
}

// The CD-Text of the sheet's CDTEXTFILE, for what its own lines leave empty; a file that
// cannot be read is noted and left out. The file is one the disc is read from.
void add_cd_text_file(const std::string &cue_path, cue_sheet &sheet, image_layout &layout,
                      int first, int last, std::vector<std::string> *notes)
{
    if (sheet.cd_text_file.empty())
        return;
    file_finder finder(cue_path);
    const file_finder::found &found = finder.find(sheet.cd_text_file);
    disc_text packs;
    std::string why;
    if (!read_cd_text_file(found.path, first, last, &packs, &why)) {
        notes->push_back("line " + std::to_string(sheet.cd_text_line) + ": CDTEXTFILE " +
                         quoted_text(sheet.cd_text_file) + " left out: " + why);
        return;
    }
    layout.add_file(found.path);
    disc_text &text = sheet.text;
    fill_missing_fields(&text.disc, packs.disc);
    if (text.catalog.empty())
        text.catalog = packs.catalog;
    if (text.genre.empty())
        text.genre = packs.genre;
    for (const auto &[number, track] : packs.tracks) {
        track_text &mine = text.tracks[number];
        fill_missing_fields(&mine, track);
        if (mine.isrc.empty())
            mine.isrc = track.isrc;
    }
}

std::shared_ptr<cd_drive> read_bin_cue(const std::string &cue_path, std::string *error,
                                       std::vector<std::string> *notes)
{
    std::vector<std::string> lines;
    std::string reason;
    if (!read_sheet_lines(cue_path, &lines, &reason))
        return image_failure(cue_path, reason, error);
    cue_sheet sheet;
    std::vector<uint32_t> sector_bytes;
    if (!parse_sheet(lines, &sheet, &reason) || !sector_sizes(sheet, &sector_bytes, &reason))
        return image_failure(cue_path, reason, error);
    std::vector<std::string> paths;
    notes->insert(notes->end(), sheet.notes.begin(), sheet.notes.end());
    find_files(cue_path, sheet, &paths, notes);

    image_layout layout;
    image_parts parts(layout);
    std::vector<placed_file> files;
    std::set<std::string> part_sector_noted;
    for (size_t i = 0; i < sheet.files.size(); i++) {
        const cue_file &file = sheet.files[i];
        const std::string &path = paths[i];
        placed_file placed;
        bool opened;
        uint64_t bytes = 0;
        if (sector_bytes[i] != SECTOR_BYTES) {
            // Cooked data: its sectors take their place on the disc, never read as audio.
            opened = image_file_size(path, &bytes, &reason);
            placed.sectors = bytes / sector_bytes[i];
            layout.add_file(path);
        } else if (file.kind == file_kind::sound) {
            opened = parts.sound(path, &placed.source, &reason);
        } else {
            opened =
                parts.raw(path, 0, file.kind == file_kind::big_endian, &placed.source, &reason);
        }
        if (!opened)
            return image_failure(cue_path, "line " + std::to_string(file.line) + ": " + reason,
                                 error);
        if (placed.source != image_layout::SILENCE) {
            placed.samples = layout.source(placed.source).samples();
            bytes = placed.samples * SAMPLE_BYTES;
            // A raw file is whole sectors; a sound file's samples end where they end, and
            // the last sector is filled with silence as a writer fills it.
            placed.sectors = file.kind == file_kind::sound
                                 ? (placed.samples + SECTOR_SAMPLES - 1) / SECTOR_SAMPLES
                                 : placed.samples / SECTOR_SAMPLES;
        }
        // Once a file, however often the sheet names it.
        if (file.kind != file_kind::sound && bytes % sector_bytes[i] &&
            part_sector_noted.insert(path).second)
            notes->push_back("line " + std::to_string(file.line) + ": " + quoted_text(path) +
                             " ends " + std::to_string(bytes % sector_bytes[i]) +
                             " bytes into a sector of " + std::to_string(sector_bytes[i]) +
                             " bytes; that part sector is not on the disc");
        files.push_back(placed);
    }
    for (const cue_track &track : sheet.tracks)
        for (const cue_mark &mark : track.indexes) {
            uint64_t end = files[mark.file].sectors;
            // As mm:ss:ff; a count past 2^32 sectors (a 10 TB file) shows as the most it can.
            auto msf = [](uint64_t sectors) {
                return std::string(
                    msf_text(static_cast<uint32_t>(std::min<uint64_t>(sectors, UINT32_MAX))).text);
            };
            // A track starts on a sector its file holds.
            if (static_cast<uint64_t>(mark.sector) > end ||
                (&mark == track.index_01() && mark.sector == int64_t(end)))
                return image_failure(
                    cue_path,
                    "line " + std::to_string(mark.line) + ": INDEX " + two_digits(mark.number) +
                        " " + msf(static_cast<uint64_t>(mark.sector)) + " lies past the end of " +
                        quoted_text(sheet.files[mark.file].name) + " (" + msf(end) + ")",
                    error);
        }

    disc_builder disc(layout, files);
    std::vector<track_layout> tracks;
    for (size_t i = 0; i < sheet.tracks.size(); i++) {
        const cue_track &track = sheet.tracks[i];
        const cue_mark &first = track.indexes.front();
        disc.advance_to(first.file, first.sector);
        if (i > 0)
            layout.append_silence(static_cast<uint64_t>(sheet.tracks[i - 1].postgap) *
                                  SECTOR_SAMPLES);
        layout.append_silence(static_cast<uint64_t>(track.pregap) * SECTOR_SAMPLES);
        const cue_mark &start = *track.index_01();
        disc.advance_to(start.file, start.sector);
        tracks.push_back(track_layout{static_cast<uint32_t>(layout.samples() / SECTOR_SAMPLES),
                                      track.data, static_cast<uint8_t>(track.number), track.flags});
    }
    disc.to_the_end();
    layout.append_silence(static_cast<uint64_t>(sheet.tracks.back().postgap) * SECTOR_SAMPLES);
    add_cd_text_file(cue_path, sheet, layout, sheet.tracks.front().number,
                     sheet.tracks.back().number, notes);
    return make_image_drive(cue_path, std::move(layout), tracks[0].number, tracks, error,
                            std::move(sheet.text));
}

}  // namespace

std::shared_ptr<cd_drive> open_bin_cue(const std::string &cue_path, std::string *error)
{
    return open_bin_cue(cue_path, error, nullptr);
}

std::shared_ptr<cd_drive> open_bin_cue(const std::string &cue_path, std::string *error,
                                       std::vector<std::string> *notes)
{
    std::vector<std::string> found;
    std::shared_ptr<cd_drive> drive = read_bin_cue(cue_path, error, &found);
    add_notes(cue_path, drive, found, notes);
    return drive;
}

}  // namespace cda_platform
