// cda-play's --help and --version.
#include "module_facts.h"
#include "options.h"

namespace cda_play {

// The help states how the module ends a track in numbers.
static_assert(END_GUARD_SECTORS == 290,
              "USAGE's line on the module's early stop says 290 and 3.9 s");

// One screen: the synopsis and an option a line; the rest is in the manual, cda-play(1).
const char USAGE[] =
    "Usage: cda-play [OPTION]... TRACKFILE   a track, such as 'D:\\Track02.cda'\n"
    "       cda-play [OPTION]... [DRIVE|SOURCE]   every audio track of a disc\n"
    "       cda-play [OPTION]... --list [--json] [DRIVE|SOURCE]\n"
    "       cda-play [OPTION]... --rip-all DIR [DRIVE|SOURCE]\n"
    "Plays audio-CD tracks through the CDA module (cda.plg) as its host does.\n"
#ifdef _WIN32
    "A SOURCE (an image, \\\\.\\E:) is mounted under the first free letter from D:;\n"
    "with no operand, the system's first CD drive is read.\n"
#else
    "A SOURCE (an image such as album.cue, a device such as /dev/sr0) is mounted as\n"
    "the first free letter from D:; with no operand, the first drive libcdio finds.\n"
#endif
#ifdef _WIN32
    "This build writes files only: it plays no sound (give --out or --raw).\n"
    "It writes no FLAC either (it is built without libFLAC): WAV and raw files only.\n"
#endif
    "\n"
    "  --drive L=SOURCE  mount SOURCE (a .cue, .toc or .nrg image, /dev/sr0) as L:\n"
#ifdef _WIN32
    "                    ('\\\\.\\L:' is the system's own drive L:, which the module reads)\n"
#endif
    "  --info            print what the module found and the track's names; no audio\n"
#ifdef _WIN32
    "  --out FILE.wav    write the track as a WAV file ('-' is standard output)\n"
#else
    "  --out FILE.wav    write the track as a WAV file (FILE.flac: FLAC; '-': stdout)\n"
#endif
    "  --raw FILE        write the packets' bytes as the module delivers them\n"
#ifndef _WIN32
    "  --device NAME     play to the ALSA PCM NAME (such as pulse), not 'default'\n"
#endif
    "  --null            decode the track and discard the audio\n"
    "  --seek SECONDS    start that far into the track (such as 12 or 12.5)\n"
    "  --list            print the disc's table of contents, names and IDs\n"
    "  --json            with --list: the same as one JSON document\n"
    "  --rip-all DIR     every audio track into DIR/trackNN.wav, disc.cue and rip.log\n"
    "  --raw-files       with --rip-all: DIR/trackNN.raw beside each WAV file\n"
#ifndef _WIN32
    "  --flac            with --rip-all: DIR/trackNN.flac instead of WAV files\n"
#endif
    "  --verify          with --rip-all: each track read twice, compared, read again\n"
    "  --retries N       ask again for a packet whose read fails, N times (default 5)\n"
    "  --skip-unreadable files too get silence where sectors stay unreadable\n"
    "  --deemphasis      files too get a pre-emphasised track de-emphasised\n"
    "  --no-deemphasis   play a pre-emphasised track as the disc holds it\n"
    "  --plugin PATH     load the module from PATH instead of the installed cda.plg\n"
    "  -q, --quiet       no line a track and no progress bar; errors are still said\n"
    "  -V, --version     print the version and the licence\n"
    "  -h, --help        show this text\n"
    "\n"
    "CDA_DRIVE_L=SOURCE in the environment mounts SOURCE as drive L: too.\n"
    "The module stops reading 290 sectors (3.9 s) before each track's end.\n"
    "Exit status: 0 done, 1 failure, 2 usage error, 3 silence written where sectors\n"
    "could not be read (--skip-unreadable), 128 + N stopped by signal N.\n"
    "The manual says the rest (outputs, keys, JSON, examples): see cda-play(1).\n";

// CDA_VERSION must be a macro that expands to a string literal: the compiler joins it to the
// pieces on either side of it, and a number or a variable there would not compile. With "1.2" the
// first line reads "cda-play 1.2". Every line ends in its own newline, the last one too, so the
// text can be printed as it stands. A const array at namespace scope is local to its file unless
// an earlier declaration makes it extern, so the header that declares it for other files has to
// stay included above.
const char VERSION[] = "cda-play " CDA_VERSION "\n"
                       "Copyright (C) 2026-2027 the cda-play developers\n"
                       "License GPL-2.0-or-later: GNU GPL version 2 or later "
                       "<https://gnu.org/licenses/old-licenses/gpl-2.0.html>\n"
                       "This is free software: you are free to change and redistribute it.\n"
                       "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace cda_play
