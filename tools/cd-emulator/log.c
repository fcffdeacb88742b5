/*
 * Formats each message in a fixed stack buffer. A log line goes out in a single write to a file
 * opened and closed each time, while a fatal message goes to stderr before the process ends.
 */
#define _GNU_SOURCE
#include "log.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "config.h"

void log_request(const char *fmt, ...)
{
    if (!config.log_path[0])
        return;
    int saved = errno;
    char line[512];
    int n = snprintf(line, sizeof line, "pid=%ld ", (long)getpid());
    va_list ap;
    va_start(ap, fmt);
    n += vsnprintf(line + n, sizeof line - (size_t)n - 1, fmt, ap);
    va_end(ap);
    // vsnprintf returns the length before cutting, so a 600-byte line is brought back to 510 and
    // the newline lands inside the buffer.
    if (n > (int)sizeof line - 2)
        n = (int)sizeof line - 2;
    line[n++] = '\n';
    // A FIFO without a reader must not stop the traced program: the line is dropped.
    int fd = open(config.log_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd >= 0) {
        (void)!write(fd, line, (size_t)n);
        close(fd);
    }
    errno = saved;
}

const char *result_text(int result, int error, char *space, size_t size)
{
    if (result >= 0)
        snprintf(space, size, "ok");
    else
        snprintf(space, size, "%s", strerrorname_np(error) ? strerrorname_np(error) : "error");
    return space;
}

void die(const char *fmt, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(text, sizeof text - 1, fmt, ap);
    va_end(ap);
    if (n < 0)
        n = 0;
    if (n > (int)sizeof text - 2)
        n = (int)sizeof text - 2;
    text[n++] = '\n';
    (void)!write(2, "cd-emulator: ", 13);
    (void)!write(2, text, (size_t)n);
    // Ends the process without running atexit handlers or flushing stdio buffers.
    _exit(125);
}
