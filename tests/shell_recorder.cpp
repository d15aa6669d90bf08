// A library that the sandbox preloads into the program under test: it
// appends every command string that the program passes to the standard
// `system` function, exactly as passed, one a line, to the file that
// ZENTROCALC_SHELL_LOG names, then lets the real `system` run it. It is what
// shows the exact shell command strings, the prompt assignments included,
// which stub commands on PATH cannot see.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

void record(const char* command) {
    const char* log = std::getenv("ZENTROCALC_SHELL_LOG");
    if (log == nullptr || command == nullptr) {
        return;
    }
    const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    // One write per line, so lines from several processes never interleave.
    const std::size_t length = std::strlen(command);
    char* line = static_cast<char*>(std::malloc(length + 1));
    if (line != nullptr) {
        std::memcpy(line, command, length);
        line[length] = '\n';
        ssize_t written = write(fd, line, length + 1);
        (void)written;
        std::free(line);
    }
    close(fd);
}

}  // namespace

extern "C" int system(const char* command) {
    using SystemFunction = int (*)(const char*);
    static const SystemFunction realSystem =
        reinterpret_cast<SystemFunction>(dlsym(RTLD_NEXT, "system"));
    record(command);
    return realSystem != nullptr ? realSystem(command) : -1;
}
