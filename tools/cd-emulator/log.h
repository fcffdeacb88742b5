/* What the drive says: one line a request in the log every process of the drive appends to
 * (CDA_CD_LOG), and the message it stops a process with when it cannot be set up. */
#ifndef CD_EMULATOR_LOG_H
#define CD_EMULATOR_LOG_H

#include <stddef.h>

/* A line of the log, after the pid of the process that served the request; keeps errno,
 * as callers log after a request's handler has set it for its caller. */
void log_request(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
/* "ok" for a result of 0 or more, else the name of `error` ("EIO"), written in `space`. */
const char *result_text(int result, int error, char *space, size_t size);
/* The drive cannot serve this process: the reason on stderr, then exit status 125. */
void die(const char *fmt, ...) __attribute__((format(printf, 1, 2), noreturn));

#endif
