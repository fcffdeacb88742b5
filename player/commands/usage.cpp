// cda-play's --help and --version.
#include "module_facts.h"
#include "options.h"

namespace cda_play {

// The help states how the module ends a track in numbers.
static_assert(END_GUARD_SECTORS == 290 && MODULE_PACKET_SECTORS == 4 &&
                  delivered_sectors(290) == 0 && delivered_sectors(291) == 4,
              "USAGE's paragraph on the module's early stop says 290, 287 to 290 and 3.9 s");

const char USAGE[] =
    "Usage: cda-play [OPTION]... TRACKFILE\n"
    "       cda-play [OPTION]... DRIVE\n"
    "       cda-play [--drive L=SOURCE]... --list [--json] DRIVE\n"
    "       cda-play [--drive L=SOURCE]... --rip-all DIR [--raw-files] [--flac] [--verify] DRIVE\n"
    "Plays an audio-CD track through the CDA module (cda.plg) the way the host application\n"
    "does: loads the module, mounts the drives, opens TRACKFILE (a track of a mounted drive,\n"
    "such as 'D:\\Track02.cda') by probing, and decodes it with the decoder the host chooses.\n"
#ifdef _WIN32
    "This build writes files only: it plays no sound (give --out or --raw).\n"
    "It writes no FLAC either (it is built without libFLAC): WAV and raw files only.\n"
#else
    "With neither --out nor --raw it plays the track to the sound output: ALSA's 'default'\n"
    "PCM (libasound2; on a PulseAudio or PipeWire desktop through libasound2-plugins).\n"
#endif
    "\n"
    "Options:\n"
    "  --drive L=SOURCE  mount SOURCE as drive L: a disc image (.cue/.bin, .toc, .nrg) or a\n"
    "                    CD device such as /dev/sr0; may be given once for each letter.\n"
    "                    Without it a drive comes from the environment: CDA_DRIVE_D=SOURCE\n"
    "                    serves SOURCE as D:.\n"
    "                    On Windows, SOURCE '\\\\.\\L:' is the system's own drive L:, which\n"
    "                    the module then reads itself (no drive image serves it).\n"
    "  --info            print what the module found, one 'key: value' a line (format,\n"
    "                    codec, channels, sample_rate, duration_us), and read no audio\n"
    "  --out FILE.wav    write the decoded audio as a 16-bit PCM WAV file, at the channel\n"
    "                    count and rate the decoder gives; the names in an ID3v2.4 tag\n"
#ifndef _WIN32
    "  --out FILE.flac   the same as FLAC (a name ending in .flac), the names as tags\n"
#endif

    "  --raw FILE        write the packets' bytes exactly as the module delivers them\n"
#ifndef _WIN32
    "  --device NAME     play to the ALSA PCM NAME (such as hw:1,0, pulse, or a name from\n"
    "                    the user's asoundrc) instead of 'default'\n"
#endif
    "  --null            decode the track and discard the audio (for scripts)\n"
    "  --seek SECONDS    start that far into the track (decimal seconds, such as 12 or 12.5;\n"
    "                    the module seeks to whole seconds); a seek at or past the track's\n"
    "                    end is an error\n"
    "  --list            print the disc's table of contents as the module sees it, one line\n"
    "                    a track: number, start sector, length (mm:ss.ff, frames of 1/75 s,\n"
    "                    and sectors), audio or data, and for audio tracks the codec the\n"
    "                    module gives the track; then the lead-out. DRIVE is a letter, 'D:'\n"
    "  --json            with --list: the same as one JSON document\n"
    "  --rip-all DIR     write every audio track of DRIVE into DIR/trackNN.wav (DIR and the\n"
    "                    folders it lies in are made if missing), one line a track and a\n"
    "                    summary; a track that fails is reported and the others go on; a\n"
    "                    disc without an audio track is an error; then DIR/disc.cue, the\n"
    "                    rips as a disc, and DIR/rip.log: each track's sectors, CRC32 and\n"
    "                    retries\n"
    "  --raw-files       with --rip-all: DIR/trackNN.raw beside each WAV file as well\n"
#ifndef _WIN32
    "  --flac            with --rip-all: DIR/trackNN.flac instead of WAV\n"
#endif
    "  --verify          with --rip-all: test and copy: each track is read twice and the\n"
    "                    CRCs compared; packets that differ are read again until two reads\n"
    "                    agree, and a track that never agrees fails\n"
    "  --plugin PATH     load the module from PATH instead of cda.plg beside cda-play (or in\n"
    "                    ../lib/cda/ from it, where 'make install' puts it)\n"
    "  --version         print cda-play's version\n"
    "  --help            show this text\n"
    "\n"
    "Outputs: --out and --raw may be given together, but not naming one file (by any path\n"
    "or link), and never a file the disc is read from (its image's sheet, a file the sheet\n"
    "names, the device): that is refused before anything is read. With neither, the track\n"
#ifdef _WIN32
    "is decoded and the audio discarded.\n"
#else
    "is played (underruns are recovered and counted in the summary; a device that cannot\n"
    "be opened, refuses the format or goes away is an error).\n"
#endif
    "FILE '-' is standard output, and a name of an open\n"
    "descriptor (/dev/stdout, /dev/fd/N) is written through that descriptor; no output is\n"
    "ever a terminal, by any name. A regular file its user may not write is refused. Any\n"
    "other regular file (or a symbolic link to one, which stays a link) is written under a\n"
    "temporary name beside it, with the mode, owner and group of the file it replaces, and\n"
    "renamed over it at the end, so a failure or a signal leaves the file as it was and no\n"
    "partial file behind. A file that cannot be replaced so is emptied and written in\n"
    "place, as the shell's '>' writes it, and a failure leaves it partial: one with other\n"
    "hard links (all its names then hold the new audio), one in a folder that takes no new\n"
    "file, one whose owner or group a new file cannot be given. A device or a FIFO is\n"
    "written in place and never replaced; what reached it before a failure stays\n"
    "delivered. Where a WAV file cannot be rewritten at the end (a pipe, a device),\n"
    "its header is written first with the sizes the module will deliver where they are\n"
    "known beforehand (the pass-through decoder cda_audio), and with the largest sizes a\n"
    "WAV file holds (4 GiB) otherwise (dca); readers of a stream take those as 'to the\n"
    "end'. A write error stops at once.\n"
    "\n"
    "The module stops reading 290 sectors (3.87 s) before a track's end: the last 287 to\n"
    "290 sectors of every track are never delivered, a track of 290 sectors or fewer gives\n"
    "no audio at all, and the summary line says what was not delivered.\n"
    "\n"
#ifndef _WIN32
    "A DRIVE ('D:') as the operand plays every audio track of its disc in order, data\n"
    "tracks skipped; as the module stops early, each track ends 3.9 s before its end.\n"
    "Playing with both standard input and stderr on a terminal, one status line on stderr\n"
    "shows the track, its title and performer where the disc names them, the elapsed\n"
    "time as heard and the total, the codec and 'paused';\n"
    "keys: space pauses and resumes, left and right arrows seek 10 s back and forward\n"
    "(whole seconds, within the track), n and p the next and previous track, q quits.\n"
    "The terminal's settings are restored on every way out.\n"
    "\n"
#endif
    "On a terminal, a progress bar is shown on stderr (with --rip-all, naming the track);\n"
    "at the end one summary line goes to stderr (packets, bytes, seconds of audio, what was\n"
    "not delivered). Errors are one line on stderr; the control bytes of names in messages\n"
    "are shown as escapes (\\x1b).\n"
    "\n"
    "Examples:\n"
#ifndef _WIN32
    "  cda-play --drive D=disc.cue D:\n"
    "  cda-play --drive D=disc.cue 'D:\\Track02.cda'\n"
    "  cda-play --drive D=disc.cue --device pulse --seek 30 'D:\\Track02.cda'\n"
#endif
    "  cda-play --drive D=disc.cue --list D:\n"
    "  cda-play --drive D=disc.cue --info 'D:\\Track01.cda'\n"
    "  cda-play --drive D=disc.cue --out track02.wav 'D:\\Track02.cda'\n"
    "  cda-play --drive D=disc.cue --out - 'D:\\Track02.cda' | aplay\n"
    "  CDA_DRIVE_E=/dev/sr0 cda-play --rip-all rips E:\n"
    "\n"
    "Exit status: 0 done, 1 runtime failure (a drive, file, module or output that failed;\n"
    "with --rip-all, any track that failed), 2 usage error, 128 + the signal's number when\n"
    "a signal stopped it (129 SIGHUP, 130 SIGINT, 141 SIGPIPE, 143 SIGTERM).\n";

const char VERSION[] = "cda-play " CDA_VERSION "\n";

}  // namespace cda_play
