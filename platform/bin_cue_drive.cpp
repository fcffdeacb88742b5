/*
 * Turns a cue sheet into a drive in three passes. parse_sheet reads the lines into files, tracks
 * and index marks and refuses marks that are out of order. open_bin_cue then opens the files and
 * checks the marks against their lengths. Last, disc_builder copies the files into an image_layout
 * in sheet order, with the silence of the gaps put in between. The builder only moves forward and
 * checks nothing itself, so it relies on both earlier passes. A failing step gives its reason as
 * text, empty for success, and the open ends in image_failure.
 */
#include "bin_cue_drive.h"

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "image_drive.h"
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
    // Disc order: by FILE, then by sector in it. Of two marks at one place neither is less than
    // the other, which is how parse_sheet tells equal places from reversed ones.
    bool operator<(const cue_mark &other) const
    {
        return file != other.file ? file < other.file : sector < other.sector;
    }
};

struct cue_track {
    int number;
    bool data;
    size_t line;
    int64_t pregap = 0, postgap = 0;  // sectors of silence
    // In rising order of number, as parse_line lets nothing else in, so the front is INDEX 00 if
    // the sheet gives one, else INDEX 01.
    std::vector<cue_mark> indexes;
    // Null until the track's INDEX 01 has been read. The pointer goes into indexes, so it holds
    // only while nothing more is pushed there.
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
        // A quote that is never closed takes the rest of the line. An empty pair of quotes still
        // gives a word, so parse_line has to look for an empty FILE name as well as count the
        // words.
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

// The reason the line cannot be served, or empty.
std::string parse_line(const std::vector<std::string> &words, size_t line, cue_sheet &sheet)
{
    const std::string &command = words[0];
    if (same_word(command, "FILE")) {
        if (words.size() != 3 || words[1].empty())
            return "FILE needs a name and a type";
        file_kind kind;
        if (same_word(words[2], "BINARY"))
            kind = file_kind::little_endian;
        else if (same_word(words[2], "MOTOROLA"))
            kind = file_kind::big_endian;
        else if (same_word(words[2], "WAVE") || same_word(words[2], "AIFF") ||
                 same_word(words[2], "FLAC"))
            kind = file_kind::sound;
        else
            return "FILE type " + words[2] + " (BINARY, MOTOROLA, WAVE, AIFF and FLAC are read)";
        sheet.files.push_back(cue_file{words[1], kind, line});
        return "";
    }
    if (same_word(command, "TRACK")) {
        int64_t number;
        if (sheet.files.empty())
            return "TRACK before FILE";
        if (words.size() != 3 || !parse_decimal(words[1], 2, number) || number == 0)
            return "TRACK needs a number from 1 to 99 and a mode";
        // Numbers may skip and need not begin at 1, but must rise: 03 then 05 passes, 03 then 03
        // does not.
        if (!sheet.tracks.empty() && number <= sheet.tracks.back().number)
            return "TRACK " + words[1] + " after TRACK " + two_digits(sheet.tracks.back().number) +
                   " (tracks go up in number)";
        bool data = same_word(words[2], "MODE1/2352") || same_word(words[2], "MODE2/2352");
        if (!data && !same_word(words[2], "AUDIO"))
            return "track mode " + words[2] + " (only 2,352-byte sectors are read)";
        sheet.tracks.push_back(cue_track{static_cast<int>(number), data, line, 0, 0, {}});
        return "";
    }
    bool pregap = same_word(command, "PREGAP");
    if (pregap || same_word(command, "POSTGAP")) {
        int64_t sectors;
        if (sheet.tracks.empty())
            return command + " before TRACK";
        cue_track &track = sheet.tracks.back();
        if (words.size() != 2 || !parse_msf(words[1], sectors))
            return command + " needs mm:ss:ff";
        if (pregap && (!track.indexes.empty() || track.pregap))
            return "PREGAP after INDEX or PREGAP (it comes before a track's first INDEX)";
        if (!pregap && (!track.index_01() || track.postgap))
            return "POSTGAP before INDEX 01 or after POSTGAP (it comes after a track's last INDEX)";
        (pregap ? track.pregap : track.postgap) = sectors;
        return "";
    }
    if (same_word(command, "INDEX")) {
        int64_t number, sector;
        if (sheet.tracks.empty())
            return "INDEX before TRACK";
        cue_track &track = sheet.tracks.back();
        if (words.size() != 3 || !parse_decimal(words[1], 2, number) ||
            !parse_msf(words[2], sector))
            return "INDEX needs a number and mm:ss:ff";
        // A POSTGAP of some length closes the track, since its silence goes after all of the
        // track's file data.
        if (track.postgap)
            return "INDEX after POSTGAP";
        int previous = track.indexes.empty() ? -1 : track.indexes.back().number;
        // INDEX 00 must be first, INDEX 01 comes first or after 00, and a higher one needs the
        // number just below it. previous is -1 when there is no index yet, so a track that begins
        // with INDEX 02 fails: -1 is not 1.
        bool in_order = number == 0   ? previous == -1
                        : number == 1 ? previous <= 0
                                      : previous == number - 1;
        if (!in_order)
            return "INDEX " + words[1] +
                   (previous < 0 ? " first in TRACK "
                                 : " after INDEX " + two_digits(previous) + " in TRACK ") +
                   two_digits(track.number) + " (indexes count up from 00 or 01)";
        // The mark belongs to the latest FILE, not to the one in force at TRACK: a FILE line
        // between INDEX 00 and INDEX 01 leaves a track's pregap at the end of one file and its
        // start in the next.
        track.indexes.push_back(
            cue_mark{sheet.files.size() - 1, sector, line, static_cast<int>(number)});
        return "";
    }
    return "";  // titles, performers, flags, remarks: nothing a drive serves
}

std::string parse_sheet(const std::vector<std::string> &lines, cue_sheet &sheet)
{
    for (size_t i = 0; i < lines.size(); i++) {
        std::vector<std::string> words = split_words(lines[i]);
        if (words.empty())
            continue;
        std::string reason = parse_line(words, i + 1, sheet);
        if (!reason.empty())
            return "line " + std::to_string(i + 1) + ": " + reason;
    }
    if (sheet.tracks.empty())
        return "no TRACK";
    // Each place comes after the one the sheet gave before it; only a track's INDEX 01 may
    // lie where its own INDEX 00 does (a pregap of no length).
    const cue_mark *previous = nullptr;
    int previous_track = 0;
    for (const cue_track &track : sheet.tracks) {
        if (!track.index_01())
            return "TRACK " + two_digits(track.number) + " (line " + std::to_string(track.line) +
                   ") has no INDEX 01";
        for (const cue_mark &mark : track.indexes) {
            // INDEX 00 and INDEX 01 both at 03:00:00 of one file pass. INDEX 02 at the place of
            // INDEX 01 fails, and so does a track that starts where the one before it did.
            bool after = !previous || *previous < mark ||
                         (!(mark < *previous) && mark.number == 1 && previous->number == 0 &&
                          &mark != &track.indexes[0]);
            if (!after) {
                std::string where = mark < *previous ? " before " : " where ";
                if (mark.number == 1 && previous->number == 1)
                    return "line " + std::to_string(mark.line) + ": TRACK " +
                           two_digits(track.number) + " starts" + where + "TRACK " +
                           two_digits(previous_track) + " starts (line " +
                           std::to_string(previous->line) + ")";
                return "line " + std::to_string(mark.line) + ": " +
                       mark_name(mark.number, track.number, mark.line) + " lies" + where +
                       mark_name(previous->number, previous_track, previous->line);
            }
            previous = &mark;
            previous_track = track.number;
        }
    }
    return "";
}

// The sheet's files one after another, with the silence of the gaps where the sheet puts
// it, and where each track starts.
class disc_builder {
public:
    // Both arguments are held by reference and must outlive the builder. The layout must already
    // have its sources, in the same order as the entries of sectors.
    disc_builder(image_layout &layout, const std::vector<uint64_t> &sectors)
        : layout_(layout), sectors_(sectors)
    {
    }

    // Appends the files' sectors up to `sector` of `file`.
    void advance_to(size_t file, int64_t sector)
    {
        // Files passed on the way are copied to their end, and position_ starts again at 0 in the
        // next one. Calls must come in disc order: for a target behind the current place, the
        // unsigned lengths in append_file would wrap.
        while (file_ < file) {
            append_file(sectors_[file_]);
            file_++;
            position_ = 0;
        }
        append_file(static_cast<uint64_t>(sector));
    }
    void to_the_end() { advance_to(sectors_.size() - 1, static_cast<int64_t>(sectors_.back())); }

private:
    // Up to `sector` of the current file; a sound file's last sector padded with silence.
    void append_file(uint64_t sector)
    {
        uint64_t frames = layout_.source(file_).frames();
        uint64_t from = position_ * SECTOR_FRAMES, to = sector * SECTOR_FRAMES;
        // held is where the file's real samples stop. A sound file of 1,000 frames counts as 2
        // sectors of 588: going from 0 to sector 2 copies 1,000 frames and adds 1,176 - 1,000 =
        // 176 of silence.
        uint64_t held = to < frames ? to : frames;
        if (held > from)
            layout_.append(file_, from, held - from);
        // When nothing was copied, the silence is counted from the old position, not from held: a
        // second call for the same sector then adds 0 instead of repeating the padding.
        layout_.append_silence(to - (held > from ? held : from));
        position_ = sector;
    }

    image_layout &layout_;
    const std::vector<uint64_t> &sectors_;
    size_t file_ = 0;
    uint64_t position_ = 0;
};

}  // namespace

std::shared_ptr<cd_drive> open_bin_cue(const std::string &cue_path, std::string *error)
{
    std::vector<std::string> lines;
    std::string reason;
    if (!read_sheet_lines(cue_path, lines, &reason))
        return image_failure(cue_path, reason, error);
    cue_sheet sheet;
    reason = parse_sheet(lines, sheet);
    if (!reason.empty())
        return image_failure(cue_path, reason, error);

    image_layout layout;
    std::vector<uint64_t> sectors;
    for (const cue_file &file : sheet.files) {
        std::string path = file_beside(cue_path, file.name);
        std::unique_ptr<image_source> source =
            file.kind == file_kind::sound
                ? open_sound_file(path, &reason)
                : open_raw_source(path, 0, file.kind == file_kind::big_endian, &reason);
        if (!source)
            return image_failure(cue_path, "line " + std::to_string(file.line) + ": " + reason,
                                 error);
        uint64_t frames = source->frames();
        // A raw file is whole sectors; a sound file's samples end where they end, and the
        // last sector is filled with silence as a writer fills it.
        sectors.push_back(file.kind == file_kind::sound
                              ? (frames + SECTOR_FRAMES - 1) / SECTOR_FRAMES
                              : frames / SECTOR_FRAMES);
        // Added in FILE order, since a mark's file number is used as the source's index.
        layout.add_source(std::move(source));
    }
    for (const cue_track &track : sheet.tracks)
        for (const cue_mark &mark : track.indexes) {
            // A mark other than INDEX 01 may sit exactly at the end: in a file of 2 sectors, INDEX
            // 00 at sector 2 passes and INDEX 01 there fails.
            uint64_t end = sectors[mark.file];
            // A track starts on a sector its file holds.
            if (static_cast<uint64_t>(mark.sector) > end ||
                (&mark == track.index_01() && mark.sector == int64_t(end)))
                return image_failure(cue_path,
                                     "line " + std::to_string(mark.line) + ": INDEX " +
                                         two_digits(mark.number) + " " +
                                         sector_msf(static_cast<uint64_t>(mark.sector)) +
                                         " lies past the end of '" + sheet.files[mark.file].name +
                                         "' (" + sector_msf(end) + ")",
                                     error);
        }

    disc_builder disc(layout, sectors);
    std::vector<track_layout> tracks;
    for (size_t i = 0; i < sheet.tracks.size(); i++) {
        const cue_track &track = sheet.tracks[i];
        const cue_mark &first = track.indexes.front();
        // Copies what is left of the previous track before its POSTGAP is added; this track's
        // PREGAP follows, and only then the data from INDEX 00 to INDEX 01. For one file with
        // track 2 at 03:00:00 and a PREGAP of 00:02:00, that is 13,500 sectors of file, 150 of
        // silence, and a start at sector 13,650.
        disc.advance_to(first.file, first.sector);
        if (i > 0)
            layout.append_silence(static_cast<uint64_t>(sheet.tracks[i - 1].postgap) *
                                  SECTOR_FRAMES);
        layout.append_silence(static_cast<uint64_t>(track.pregap) * SECTOR_FRAMES);
        const cue_mark &start = *track.index_01();
        disc.advance_to(start.file, start.sector);
        // The division is exact, as files and gaps are appended in whole sectors.
        tracks.push_back(track_layout{static_cast<uint32_t>(layout.frames() / SECTOR_FRAMES),
                                      track.data, static_cast<uint8_t>(track.number)});
    }
    disc.to_the_end();
    // The loop adds a POSTGAP when it reaches the next track, and the last track has none after
    // it.
    layout.append_silence(static_cast<uint64_t>(sheet.tracks.back().postgap) * SECTOR_FRAMES);
    return make_image_drive(cue_path, std::move(layout), tracks[0].number, tracks, error);
}

}  // namespace cda_platform
