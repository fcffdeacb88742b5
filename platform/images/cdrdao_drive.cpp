#include "cdrdao_drive.h"

#include <algorithm>
#include <set>
#include <vector>

#include "cd_da.h"
#include "failure.h"
#include "image_drive.h"
#include "quoted_text.h"
#include "sheet_text.h"

namespace cda_platform {

namespace {

struct token {
    std::string text;
    size_t line;
    bool quoted = false;
};

// A string's escapes as cdrdao reads them: \" a quote, \ and three octal digits a byte;
// a backslash before anything else is itself. The character at line[*at], or the escape it
// starts, is added to *text and *at moved past it. False, with the reason, for a backslash
// before a digit that does not start three octal digits of a byte.
bool unescape(const std::string &line, size_t *at, std::string *text, std::string *error)
{
    size_t &i = *at;
    if (line[i] != '\\' || i + 1 >= line.size()) {
        *text += line[i++];
        return true;
    }
    char c = line[i + 1];
    if (c == '"') {
        *text += '"';
        i += 2;
        return true;
    }
    if (c < '0' || c > '9') {
        *text += line[i++];
        return true;
    }
    size_t digits = 0;
    unsigned value = 0;
    while (digits < 3 && i + 1 + digits < line.size() && line[i + 1 + digits] >= '0' &&
           line[i + 1 + digits] <= '7')
        value = value * 8 + static_cast<unsigned>(line[i + 1 + digits++] - '0');
    if (digits < 3 || value > 0xFF) {
        return fail(error, quoted_text(line.substr(i, 1 + std::max<size_t>(digits, 1))) +
                               " (an escape is \\ and three octal digits up to \\377)");
    }
    *text += static_cast<char>(value);
    i += 4;
    return true;
}

// Words, quoted strings and braces; // starts a comment. False, with "line N: why", for a
// string without its closing quote or with a broken escape.
bool tokenize(const std::vector<std::string> &lines, std::vector<token> *tokens, std::string *error)
{
    for (size_t n = 0; n < lines.size(); n++) {
        const std::string &line = lines[n];
        for (size_t i = 0; i < line.size();) {
            char c = line[i];
            if (c == ' ' || c == '\t') {
                i++;
            } else if (line.compare(i, 2, "//") == 0) {
                break;
            } else if (c == '"') {
                token t{"", n + 1, true};
                std::string escape;
                for (i++; i < line.size() && line[i] != '"';)
                    if (!unescape(line, &i, &t.text, &escape))
                        return fail(error,
                                    "line " + std::to_string(n + 1) + ": the escape " + escape);
                if (i >= line.size())
                    return fail(error, "line " + std::to_string(n + 1) +
                                           ": a string without its closing \"");
                i++;
                tokens->push_back(t);
            } else if (c == '{' || c == '}' || c == ',') {
                tokens->push_back(token{std::string(1, c), n + 1});
                i++;
            } else {
                size_t end = line.find_first_of(" \t\"{},", i);
                if (end == std::string::npos)
                    end = line.size();
                tokens->push_back(token{line.substr(i, end - i), n + 1});
                i = end;
            }
        }
    }
    return true;
}

bool is_time(const token &t)
{
    return !t.quoted && !t.text.empty() && t.text[0] >= '0' && t.text[0] <= '9';
}

// mm:ss:ff in sectors, or a count of samples (bytes in a data track of `data_bytes`-byte
// sectors, 0 for audio), as samples. Cooked data counts in whole sectors.
bool parse_time(const token &t, uint32_t data_bytes, uint64_t *samples,
                std::string *error = nullptr)
{
    int64_t value;
    if (t.text.find(':') != std::string::npos) {
        if (!parse_msf(t.text, &value, error))
            return false;
        *samples = static_cast<uint64_t>(value) * SECTOR_SAMPLES;
        return true;
    }
    if (!parse_decimal(t.text, 12, &value))
        return false;
    auto count = static_cast<uint64_t>(value);
    *samples = data_bytes == 0              ? count
               : data_bytes == SECTOR_BYTES ? count / SAMPLE_BYTES
                                            : count / data_bytes * SECTOR_SAMPLES;
    return true;
}

struct track_mode {
    const char *name;
    uint32_t data_bytes;  // 0 for audio
};
constexpr track_mode TRACK_MODES[] = {
    {"AUDIO", 0},
    {"MODE1_RAW", SECTOR_BYTES},
    {"MODE2_RAW", SECTOR_BYTES},
    {"MODE1", DATA_SECTOR_BYTES},
    {"MODE2_FORM1", DATA_SECTOR_BYTES},
    {"MODE2_FORM2", 2324},
    {"MODE2_FORM_MIX", 2336},
    {"MODE2", 2336},
};

// What a track's statements have found so far.
struct track_state {
    size_t line;  // of its TRACK
    size_t number;
    uint32_t data_bytes;  // 0 for audio
    uint64_t begin;  // where its data starts on the disc, in samples
    int64_t pregap = -1;  // samples before START, once known
    bool has_data = false;
    uint8_t flags = 0;  // COPY, PRE_EMPHASIS, FOUR_CHANNEL_AUDIO as control bits
    bool no = false;  // NO before the next flag
    bool cooked() const { return data_bytes != 0 && data_bytes != SECTOR_BYTES; }
};

class cdrdao_reader {
public:
    cdrdao_reader(const std::string &path, std::vector<token> tokens,
                  std::vector<std::string> *notes)
        : path_(path), tokens_(std::move(tokens)), notes_(notes), finder_(path), parts_(layout)
    {
    }

    // False, with the reason in reason(), when the table cannot be served.
    bool read()
    {
        if (!choose_language())
            return false;
        while (more()) {
            if (word("TRACK")) {
                if (!read_track())
                    return false;
            } else if (word("CD_TEXT")) {
                if (!read_text_block(&text.disc, nullptr))
                    return text_failed();
            } else if (word("CATALOG")) {
                const token &catalog = next();
                text.catalog = is_catalog(catalog.text) ? catalog.text : "";
            } else if (!word("CD_DA") && !word("CD_ROM") && !word("CD_ROM_XA")) {
                return fail_at_next(quoted_text(peek().text) +
                                    " (not a statement of a cdrdao table)");
            }
        }
        if (tracks.empty()) {
            reason_ = "no TRACK";
            return false;
        }
        return true;
    }

    const std::string &reason() const { return reason_; }

    image_layout layout;
    std::vector<track_layout> tracks;
    disc_text text;

private:
    // CD_TEXT { LANGUAGE_MAP { ... } LANGUAGE n { ITEM "text" ... } }: the items of the
    // language read (choose_language()), binary items ({ bytes }) and the others skipped.
    bool read_text_block(text_fields *fields, track_text *track)
    {
        if (!more() || peek().text != "{" || peek().quoted)
            return false;
        next();
        while (more()) {
            if (!peek().quoted && peek().text == "}") {
                next();
                return true;
            }
            if (word("LANGUAGE_MAP")) {
                if (!read_language_map())
                    return false;
                continue;
            }
            int64_t number;
            if (!word("LANGUAGE"))
                return false;
            if (!more() || !parse_decimal(next().text, 1, &number) || number > 7)
                return fail("LANGUAGE needs a number from 0 to 7");
            bool read = number == language_;
            if (!more() || peek().quoted || peek().text != "{")
                return false;
            next();
            while (more() && (peek().quoted || peek().text != "}")) {
                const token &item = next();
                if (more() && !peek().quoted && peek().text == "{") {
                    if (!skip_block())
                        return false;
                    continue;
                }
                if (!more() || !peek().quoted)
                    return false;
                // A NUL byte (\000) is no part of a text, as cdrdao reads it.
                std::string value = next().text;
                value.erase(std::remove(value.begin(), value.end(), '\0'), value.end());
                if (!read)
                    continue;
                // UTF-8 where its bytes (escapes too) are, else Windows-1252, as cue sheets.
                if (!valid_utf8(value))
                    value = utf8_of_windows_1252(value);
                std::string *field = text_field(*fields, item.text);
                for (auto [name, member] : {std::pair{"GENRE", track ? nullptr : &text.genre},
                                            {"UPC_EAN", track ? nullptr : &text.catalog},
                                            {"ISRC", track ? &track->isrc : nullptr}})
                    if (member && same_word(item.text, name))
                        field = member;
                // The codes only in their form: they are shown as they are. CD-Text's ISRC
                // may be written as it is printed, with its hyphens.
                if (track && field == &track->isrc)
                    value = isrc_of_text(value);
                bool code = field == &text.catalog || (track && field == &track->isrc);
                if (field &&
                    (!code || (field == &text.catalog ? is_catalog(value) : is_isrc(value))))
                    *field = value;
            }
            if (!more())
                return false;
            next();  // the language's }
        }
        return false;
    }

    // Which language's text is read: 0, cdrdao's first; in a table without it, the one its
    // map names English, else the lowest it has.
    bool choose_language()
    {
        std::set<int64_t> used;
        while (more()) {
            int64_t number;
            if (word("LANGUAGE_MAP")) {
                if (!read_language_map())
                    return false;
            } else if (word("LANGUAGE") && more() && parse_decimal(peek().text, 1, &number)) {
                used.insert(number);
            } else {
                next();
            }
        }
        i_ = 0;
        language_ = used.empty() || used.count(0)           ? 0
                    : english_ >= 0 && used.count(english_) ? english_
                                                            : *used.begin();
        return true;
    }

    // CD_TEXT's blocks failed: the reason given, or the one they share.
    bool text_failed() { return reason_.empty() ? fail("CD_TEXT without its { }") : false; }

    // LANGUAGE_MAP { n : CODE ... }, n a language of 0 to 7 and CODE the CD-Text language
    // code (0 to 255, or EN for English, 9), as cdrdao takes it; "n:CODE" may be one word.
    bool read_language_map()
    {
        if (!more() || peek().quoted || peek().text != "{")
            return fail_at_next("LANGUAGE_MAP without its { }");
        next();
        // The words of the map, each ':' one of its own.
        std::vector<std::string> words;
        while (more() && (peek().quoted || peek().text != "}")) {
            const token &t = next();
            if (t.quoted)
                return fail("LANGUAGE_MAP: " + quoted_text(t.text) + " in quotes");
            for (size_t begin = 0; begin < t.text.size();) {
                size_t colon = t.text.find(':', begin);
                if (colon != begin)
                    words.push_back(t.text.substr(begin, colon - begin));
                if (colon == std::string::npos)
                    break;
                words.emplace_back(":");
                begin = colon + 1;
            }
        }
        if (!more())
            return fail("LANGUAGE_MAP without its closing }");
        next();
        if (words.empty() || words.size() % 3)
            return fail("LANGUAGE_MAP needs entries \"n : code\"");
        for (size_t w = 0; w < words.size(); w += 3) {
            int64_t number, code;
            if (!parse_decimal(words[w], 1, &number) || number > 7 || words[w + 1] != ":")
                return fail("LANGUAGE_MAP: " + quoted_text(words[w]) +
                            " (a language is a number from 0 to 7, then :)");
            if (same_word(words[w + 2], "EN"))
                code = CD_TEXT_LANGUAGE_ENGLISH;
            else if (!parse_decimal(words[w + 2], 3, &code) || code > 255)
                return fail("LANGUAGE_MAP: " + quoted_text(words[w + 2]) +
                            " (a language code is a number from 0 to 255, or EN)");
            if (code == CD_TEXT_LANGUAGE_ENGLISH)
                english_ = number;
        }
        return true;
    }

    // The statements a track may hold, after its mode: each takes what follows its keyword.
    using statement = bool (cdrdao_reader::*)(track_state &);
    struct track_statement {
        const char *keyword;
        statement read;
    };
    static const track_statement TRACK_STATEMENTS[16];

    bool more() const { return i_ < tokens_.size(); }
    const token &peek() const { return tokens_[i_ < tokens_.size() ? i_ : tokens_.size() - 1]; }
    const token &next() { return tokens_[i_ < tokens_.size() ? i_++ : tokens_.size() - 1]; }
    // The token just taken.
    const token &taken() const { return tokens_[i_ - 1]; }
    // The next token is this keyword: taken.
    bool word(const char *keyword)
    {
        if (!more() || peek().quoted || !same_word(peek().text, keyword))
            return false;
        i_++;
        return true;
    }
    // "line N: what", N the line of the token taken last.
    std::string at(const std::string &what) const
    {
        return "line " +
               std::to_string(tokens_.empty() ? 0 : (i_ > 0 ? taken() : tokens_[0]).line) + ": " +
               what;
    }
    bool fail(const std::string &why)
    {
        reason_ = at(why);
        return false;
    }
    // A reason for the token not yet taken, on its own line.
    bool fail_at_next(const std::string &why)
    {
        reason_ = "line " + std::to_string(peek().line) + ": " + why;
        return false;
    }
    // A reason for the track as a whole.
    bool fail_track(const track_state &track, const std::string &why)
    {
        reason_ = "TRACK " + std::to_string(track.number) + " (line " + std::to_string(track.line) +
                  ")" + why;
        return false;
    }
    void note(const std::string &what)
    {
        if (notes_)
            notes_->push_back(at(what));
    }

    bool skip_block()
    {
        if (!more() || peek().text != "{" || peek().quoted)
            return false;
        int depth = 0;
        while (more()) {
            const token &t = next();
            if (!t.quoted && t.text == "{")
                depth++;
            else if (!t.quoted && t.text == "}" && --depth == 0)
                return true;
        }
        return false;
    }

    // A time after a keyword, in samples: "STATEMENT needs WHAT[: why]" where it is not one.
    bool time_after(const char *needs, uint32_t data_bytes, uint64_t *samples)
    {
        std::string why;
        if (!more() || !parse_time(next(), data_bytes, samples, &why))
            return fail(needs + (why.empty() ? "" : ": " + why));
        return true;
    }

    // TRACK mode [sub-channel], its statements up to the next TRACK.
    bool read_track()
    {
        track_state track{taken().line, tracks.size() + 1, 0, layout.samples()};
        if (track.number > 99)
            return fail("more than 99 tracks");
        const track_mode *mode = nullptr;
        for (const track_mode &m : TRACK_MODES)
            if (!mode && word(m.name))
                mode = &m;
        if (!mode)
            return fail("TRACK " + (more() ? quoted_text(peek().text) : std::string()) +
                        " (AUDIO, MODE1_RAW, MODE2_RAW and the data modes MODE1, MODE2, "
                        "MODE2_FORM1, MODE2_FORM2 and MODE2_FORM_MIX are read)");
        track.data_bytes = mode->data_bytes;
        if (word("RW") || word("RW_RAW"))
            return fail("sub-channel data " + taken().text + " (not read)");
        while (more() && !(peek().quoted == false && same_word(peek().text, "TRACK"))) {
            const track_statement *found = nullptr;
            for (const track_statement &s : TRACK_STATEMENTS)
                if (!found && word(s.keyword))
                    found = &s;
            if (!found)
                return fail_at_next(quoted_text(peek().text) + " (not a statement of a track)");
            if (!(this->*found->read)(track))
                return false;
        }
        uint64_t length = layout.samples() - track.begin;
        if (!track.has_data)
            return fail_track(track, " has no data");
        uint64_t start = track.begin + (track.pregap > 0 ? static_cast<uint64_t>(track.pregap) : 0);
        if (start >= track.begin + length)
            return fail_track(track, ": START lies at or past the end of its data");
        layout.pad_to_sector();
        tracks.push_back(track_layout{static_cast<uint32_t>(start / SECTOR_SAMPLES),
                                      track.data_bytes != 0, 0, track.flags});
        return true;
    }

    // The flags, a track's control bits: [NO] COPY, [NO] PRE_EMPHASIS, TWO_CHANNEL_AUDIO
    // and FOUR_CHANNEL_AUDIO.
    bool read_no(track_state &track)
    {
        if (!more() || peek().quoted ||
            !(same_word(peek().text, "COPY") || same_word(peek().text, "PRE_EMPHASIS")))
            return fail("NO goes before COPY or PRE_EMPHASIS");
        track.no = true;
        return true;
    }
    bool read_flag(track_state &track)
    {
        const std::string &flag = taken().text;
        bool on = !track.no;
        track.no = false;
        uint8_t bit = same_word(flag, "COPY")           ? TOC_COPY_PERMITTED
                      : same_word(flag, "PRE_EMPHASIS") ? TOC_PRE_EMPHASIS
                                                        : TOC_FOUR_CHANNEL;
        if (same_word(flag, "TWO_CHANNEL_AUDIO"))
            on = false;
        track.flags = static_cast<uint8_t>(on ? track.flags | bit : track.flags & ~bit);
        return true;
    }
    // ISRC "code".
    bool read_isrc(track_state &track)
    {
        const std::string &isrc = next().text;
        if (is_isrc(isrc))
            text.tracks[static_cast<int>(track.number)].isrc = isrc;
        return true;
    }
    bool read_cd_text(track_state &track)
    {
        track_text &names = text.tracks[static_cast<int>(track.number)];
        return read_text_block(&names, &names) || text_failed();
    }
    // PREGAP length: silence before the track's data, its start after it.
    bool read_pregap(track_state &track)
    {
        uint64_t samples = 0;
        if (!time_after("PREGAP needs mm:ss:ff", track.data_bytes, &samples))
            return false;
        if (track.has_data || track.pregap >= 0)
            return fail("PREGAP after the track's data or START");
        layout.append_silence(samples);
        track.pregap = static_cast<int64_t>(samples);
        return true;
    }
    // SILENCE or ZERO [mode] [sub-channel] length: silence, or in cooked data sectors that
    // only take their place.
    bool read_silence(track_state &track)
    {
        while (word("AUDIO") || word("MODE1") || word("MODE1_RAW") || word("MODE2") ||
               word("MODE2_RAW") || word("RW") || word("RW_RAW")) {
        }
        uint64_t samples = 0;
        if (!time_after("SILENCE or ZERO needs a length", track.data_bytes, &samples))
            return false;
        if (track.cooked())
            layout.append_unreadable(samples);
        else
            layout.append_silence(samples);
        track.has_data = true;
        return true;
    }
    bool read_file_statement(track_state &track)
    {
        if (!read_file(taken().text, track.data_bytes))
            return false;
        track.has_data = true;
        return true;
    }
    bool read_fifo(track_state &) { return fail("FIFO (only files are read)"); }
    // START [length]: where the track starts in its data, by default where START stands.
    bool read_start(track_state &track)
    {
        if (track.pregap >= 0)
            return fail("START after START or PREGAP");
        uint64_t samples = layout.samples() - track.begin;
        if (more() && is_time(peek())) {
            if (!time_after("START needs mm:ss:ff", 0, &samples))
                return false;
        } else {
            samples = (samples + SECTOR_SAMPLES - 1) / SECTOR_SAMPLES * SECTOR_SAMPLES;
        }
        track.pregap = static_cast<int64_t>(samples);
        return true;
    }
    // INDEX position: checked, not served (a drive reports no indexes here).
    bool read_index(track_state &)
    {
        uint64_t samples = 0;
        return time_after("INDEX needs mm:ss:ff", 0, &samples);
    }

    // FILE "name" [SWAP] [#offset] start [length], or DATAFILE "name" [#offset] [length].
    bool read_file(const std::string &statement, uint32_t data_bytes)
    {
        bool datafile = same_word(statement, "DATAFILE");
        if (!more() || !peek().quoted)
            return fail(statement + " needs a file name in quotes");
        std::string name = next().text;
        if (name.find('\0') != std::string::npos)
            return fail("the file name " + quoted_text(name) + " holds a NUL byte");
        bool swap = word("SWAP");
        uint64_t offset = 0;
        if (more() && !peek().quoted && !peek().text.empty() && peek().text[0] == '#') {
            int64_t value;
            if (!parse_decimal(next().text.substr(1), 15, &value))
                return fail("#offset needs a number of bytes");
            offset = static_cast<uint64_t>(value);
        }
        uint64_t start = 0, length = 0;
        std::string why;
        if (!datafile) {
            if (!more() || !is_time(peek()) || !parse_time(next(), data_bytes, &start, &why))
                return fail(statement + " needs a start (mm:ss:ff or samples)" +
                            (why.empty() ? "" : ": " + why));
        }
        if (more() && is_time(peek()) && !parse_time(next(), data_bytes, &length, &why))
            return fail(statement + ": a length is mm:ss:ff or samples" +
                        (why.empty() ? "" : ": " + why));

        const file_finder::found &found = finder_.find(name);
        const std::string &path = found.path;
        if (found.elsewhere)
            note(statement + " " + quoted_text(name) + " read as " + quoted_text(path) +
                 ", beside the table");
        std::string reason;
        uint64_t samples = 0, first = 0;
        bool cooked = data_bytes != 0 && data_bytes != SECTOR_BYTES;
        if (cooked) {
            // Its sectors take their place on the disc, never read as audio.
            uint64_t bytes;
            if (!image_file_size(path, &bytes, &reason))
                return fail(reason);
            layout.add_file(path);
            if (offset > bytes)
                return fail(quoted_text(name) + " holds " + std::to_string(bytes) +
                            " bytes, fewer than the offset " + std::to_string(offset));
            samples = (bytes - offset) / data_bytes * SECTOR_SAMPLES;
        } else {
            size_t index;
            if (!datafile && has_extension(name, ".wav")) {
                if (swap || offset)
                    return fail("SWAP or #offset on a WAVE file (only raw files take them)");
                if (!parts_.sound(path, &index, &reason))
                    return fail(reason);
                samples = layout.source(index).samples();
            } else {
                // Data sectors are bytes as they are; raw audio is big-endian unless SWAP
                // says otherwise. One source for each byte of a sample the offset starts at.
                if (!parts_.raw(path, static_cast<uint32_t>(offset % SAMPLE_BYTES),
                                !data_bytes && !swap, &index, &reason))
                    return fail(reason);
                first = offset / SAMPLE_BYTES;
                uint64_t held = layout.source(index).samples();
                if (first > held)
                    return fail(quoted_text(name) + " holds fewer bytes than the offset " +
                                std::to_string(offset));
                samples = held - first;
                if (data_bytes && (samples * SAMPLE_BYTES) % SECTOR_BYTES)
                    note(quoted_text(path) + " ends " +
                         std::to_string(samples * SAMPLE_BYTES % SECTOR_BYTES) +
                         " bytes into a sector; the rest of it is silence");
            }
            source_ = index;
        }
        if (start > samples || (length && start + length > samples))
            return fail(quoted_text(name) + " holds " + std::to_string(samples) +
                        " samples, fewer than " + std::to_string(start + length) +
                        " (start and length)");
        uint64_t count = length ? length : samples - start;
        if (cooked)
            layout.append_unreadable(count);
        else
            layout.append(source_, first + start, count);
        return true;
    }

    const std::string path_;
    const std::vector<token> tokens_;
    std::vector<std::string> *const notes_;
    file_finder finder_;
    image_parts parts_;
    size_t source_ = 0;
    size_t i_ = 0;
    int64_t language_ = 0;  // the LANGUAGE whose text is read
    int64_t english_ = -1;  // the language the map names English
    std::string reason_;
};

const cdrdao_reader::track_statement cdrdao_reader::TRACK_STATEMENTS[16] = {
    {"NO", &cdrdao_reader::read_no},
    {"COPY", &cdrdao_reader::read_flag},
    {"PRE_EMPHASIS", &cdrdao_reader::read_flag},
    {"TWO_CHANNEL_AUDIO", &cdrdao_reader::read_flag},
    {"FOUR_CHANNEL_AUDIO", &cdrdao_reader::read_flag},
    {"ISRC", &cdrdao_reader::read_isrc},
    {"CD_TEXT", &cdrdao_reader::read_cd_text},
    {"PREGAP", &cdrdao_reader::read_pregap},
    {"SILENCE", &cdrdao_reader::read_silence},
    {"ZERO", &cdrdao_reader::read_silence},
    {"FILE", &cdrdao_reader::read_file_statement},
    {"AUDIOFILE", &cdrdao_reader::read_file_statement},
    {"DATAFILE", &cdrdao_reader::read_file_statement},
    {"FIFO", &cdrdao_reader::read_fifo},
    {"START", &cdrdao_reader::read_start},
    {"INDEX", &cdrdao_reader::read_index},
};

}  // namespace

std::shared_ptr<cd_drive> open_cdrdao_toc(const std::string &toc_path, std::string *error)
{
    return open_cdrdao_toc(toc_path, error, nullptr);
}

std::shared_ptr<cd_drive> open_cdrdao_toc(const std::string &toc_path, std::string *error,
                                          std::vector<std::string> *notes)
{
    std::vector<std::string> lines;
    std::string reason;
    if (!read_sheet_lines(toc_path, &lines, &reason))
        return image_failure(toc_path, reason, error);
    std::vector<token> tokens;
    if (!tokenize(lines, &tokens, &reason))
        return image_failure(toc_path, reason, error);
    std::vector<std::string> found;
    cdrdao_reader reader(toc_path, std::move(tokens), &found);
    if (!reader.read())
        return image_failure(toc_path, reader.reason(), error);
    std::shared_ptr<cd_drive> drive = make_image_drive(
        toc_path, std::move(reader.layout), 1, reader.tracks, error, std::move(reader.text));
    add_notes(toc_path, drive, found, notes);
    return drive;
}

}  // namespace cda_platform
